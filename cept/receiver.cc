#include "cept/receiver.h"

namespace cept {

Receiver::Receiver() { state_.reset(); }

std::size_t Receiver::feed(std::string_view bytes) {
  return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::size_t Receiver::feed(std::span<const std::uint8_t> bytes) {
  const std::uint64_t before = state_.dctCount();
  parser_.feed(bytes);
  state_.flush();
  return static_cast<std::size_t>(state_.dctCount() - before);
}

void Receiver::reset() {
  parser_.reset();
  state_.reset();
}

}  // namespace cept
