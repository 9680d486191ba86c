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

  std::uint64_t keysAnswered() const { return keysAnswered_; }

 private:
  Reply answer(const cept::Key& key);

  Session& session_;
  cept::KeyReader reader_;
  std::vector<cept::Key> keys_;
  bool opened_ = false;
  std::uint64_t keysAnswered_ = 0;
};

}  // namespace datexj
