#include "kvt/kavrel/line_meter.h"

#include <algorithm>

namespace kvt {

void LineMeter::received(std::uint64_t bytes, Clock::time_point now) {
  if (bytes == 0) return;
  if (total_ == 0 || now - lastByte_ >= kPause) {
    // The first chunk's bytes were under way before they arrived: they
    // start the clock and are not counted.
    burstStart_ = now;
    burstBytes_ = 0;
    firstChunk_ = bytes;
  } else {
    burstBytes_ += bytes;
  }
  total_ += bytes;
  lastByte_ = now;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - burstStart_);
  if (elapsed >= kMeasurable) {
    const double bits = static_cast<double>(burstBytes_) * 10.0;
    const double seconds = static_cast<double>(elapsed.count()) / 1e6;
    speed_ = static_cast<std::uint32_t>(std::min(bits / seconds, 4e9));
    unpaced_ = false;
  } else if (burstBytes_ + firstChunk_ >= kPageAtOnce) {
    unpaced_ = true;
  }
}

}  // namespace kvt
