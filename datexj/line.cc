#include "datexj/line.h"

#include <algorithm>

#include "cept/codes.h"

namespace datexj {

std::string Line::open() {
  if (opened_) return {};
  opened_ = true;
  std::string page = session_.welcome();
  std::erase(page, static_cast<char>(cept::code::DCT));
  page.push_back(static_cast<char>(cept::code::DCT));
  return page;
}

void Line::receive(std::string_view upstream, const std::function<bool(const Reply&)>& deliver) {
  take(upstream);
  while (hasKey()) {
    if (!deliver(answerNext())) {
      // The line is gone: what was not answered is not acted on.
      keys_.clear();
      next_ = 0;
      return;
    }
  }
}

void Line::take(std::string_view upstream) {
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  for (const char byte : upstream) reader_.push(static_cast<std::uint8_t>(byte), keys_);
}

Line::Reply Line::answerNext() {
  Reply reply = answer(keys_[next_++]);
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  return reply;
}

std::string Line::receive(std::string_view upstream) {
  std::string out;
  receive(upstream, [&](const Reply& reply) {
    out += reply.bytes;
    return true;
  });
  return out;
}

// The decoder knows that the page for the keys typed so far has arrived by
// counting DCTs against keys: one DCT per key, sent after the complete
// answer, and none elsewhere. So every key gets exactly one — also a key the
// page ignores — and it is added here and nowhere else.
Line::Reply Line::answer(const cept::Key& key) {
  Reply reply = session_.press(key);
  std::erase(reply.bytes, static_cast<char>(cept::code::DCT));
  reply.bytes.push_back(static_cast<char>(cept::code::DCT));
  ++keysAnswered_;
  return reply;
}

}  // namespace datexj
