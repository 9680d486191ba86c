#pragma once
// The service's end of a line: upstream bytes in, CEPT out. It splits the
// bytes into keys, lets the session answer each one and ends every answer
// with exactly one DCT (see answer() in line.cc for why).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cept/keys.h"
#include "datexj/session.h"

namespace datexj {

class Line {
 public:
  // The complete answer to one key, ended by its DCT, with what the
  // session said about it (see Session::Answer).
  using Reply = Session::Answer;

  explicit Line(Session& session) : session_(session) {}

  // The welcome page and its DCT, the only DCT that answers no key. Empty
  // after the first call.
  std::string open();
  // Hands each reply over as soon as its key has been answered. When deliver
  // returns false (the line is gone) the rest of the bytes stay unread, so
  // that no key is acted on whose answer cannot reach the caller.
  void receive(std::string_view upstream, const std::function<bool(const Reply&)>& deliver);
  // The same, all replies in one string.
  std::string receive(std::string_view upstream);

  // For a caller that answers keys one at a time (the event loop): the keys
  // in these bytes wait in the line until they are answered.
  void take(std::string_view upstream);
  bool hasKey() const { return next_ < keys_.size(); }
  const cept::Key& nextKey() const { return keys_[next_]; }
  Reply answerNext();

  std::uint64_t keysAnswered() const { return keysAnswered_; }

 private:
  Reply answer(const cept::Key& key);

  Session& session_;
  cept::KeyReader reader_;
  std::vector<cept::Key> keys_;  // taken, answered up to next_
  std::size_t next_ = 0;
  bool opened_ = false;
  std::uint64_t keysAnswered_ = 0;
};

}  // namespace datexj
