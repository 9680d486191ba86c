#pragma once
// A CEPT receiver: bytes from the line in, the page on a 40 × 24 screen out.
// Feed it whatever arrives, in any chunks; any byte stream is accepted.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "cept/parser.h"
#include "cept/screen.h"
#include "cept/state.h"

namespace cept {

class Receiver {
 public:
  Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Decodes the bytes; returns how many DCTs (ends of page transmissions)
  // they held.
  std::size_t feed(std::string_view bytes);
  std::size_t feed(std::span<const std::uint8_t> bytes);

  // DCTs since construction or the last reset().
  std::uint64_t dctCount() const { return state_.dctCount(); }
  const Screen& screen() const { return screen_; }
  // Back to the power-up state, as a new receiver.
  void reset();

 private:
  Screen screen_;
  State state_{screen_};
  Parser<State> parser_{state_};
};

}  // namespace cept
