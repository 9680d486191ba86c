#include "datexj/pacer.h"

#include <algorithm>

namespace datexj {

std::size_t Pacer::chunkSize() const {
  if (!paced()) return 64 * 1024;
  return std::max<std::size_t>(1, static_cast<std::size_t>(baud_) / 10 / 50);
}

Pacer::Clock::time_point Pacer::arrival(Clock::time_point now, std::size_t bytes) {
  if (!paced()) return now;
  const auto start = std::max(now, lineFreeAt_);
  const auto bits = static_cast<long long>(bytes) * 10;
  lineFreeAt_ = start + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(bits * 1'000'000'000LL / baud_));
  return lineFreeAt_;
}

}  // namespace datexj
