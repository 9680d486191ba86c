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
  for (const char byte : upstream) {
    keys_.clear();
    reader_.push(static_cast<std::uint8_t>(byte), keys_);
    for (const auto& key : keys_) {
      if (!deliver(answer(key))) return;
    }
  }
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
