#pragma once
// How fast the line brings a page, for the decoder's status bar. A modem
// line of N bit/s carries N/10 bytes a second (start bit, 8 data bits, stop
// bit); the speed is measured over a burst of received data, from its first
// chunk to its last. A line without pacing hands over a whole page at once,
// which is shown as such rather than as a number.

#include <chrono>
#include <cstdint>
#include <optional>

namespace kvt {

class LineMeter {
 public:
  using Clock = std::chrono::steady_clock;
  // A pause this long ends a burst.
  static constexpr std::chrono::milliseconds kPause{300};
  // A burst must last this long before its speed is told.
  static constexpr std::chrono::milliseconds kMeasurable{50};
  // A burst that brings this much with no measurable time is unpaced.
  static constexpr std::uint64_t kPageAtOnce = 256;

  void received(std::uint64_t bytes, Clock::time_point now);
  // A new line: nothing measured yet.
  void reset() { *this = LineMeter{}; }

  std::uint64_t total() const { return total_; }
  // The speed of the latest measurable burst, in bit/s.
  std::optional<std::uint32_t> bitsPerSecond() const { return speed_; }
  // The latest burst came faster than a modem line could bring it.
  bool unpaced() const { return unpaced_; }

 private:
  std::uint64_t total_ = 0;
  std::uint64_t burstBytes_ = 0;  // after the burst's first chunk
  std::uint64_t firstChunk_ = 0;
  Clock::time_point burstStart_{};
  Clock::time_point lastByte_{};
  std::optional<std::uint32_t> speed_;
  bool unpaced_ = false;
};

}  // namespace kvt
