#pragma once
// Paces output like a modem line of N bit/s with 10 bits per byte (start
// bit, 8 data bits, stop bit). Only the timing: the caller sleeps and writes.

#include <chrono>
#include <cstddef>

namespace datexj {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pacer(int baud) : baud_(baud) {}

  bool paced() const { return baud_ > 0; }
  // How many bytes to hand over at once: about 20 ms of line time.
  std::size_t chunkSize() const;
  // When bytes handed to the line at `now` have arrived at the other end;
  // the line stays busy until then, so the next bytes queue behind them.
  Clock::time_point arrival(Clock::time_point now, std::size_t bytes);

 private:
  int baud_;
  Clock::time_point lineFreeAt_{};
};

}  // namespace datexj
