#include "kvt/kavrel/page_sync.h"

#include <algorithm>

namespace kvt {

void PageSyncCounter::start(Clock::time_point now) {
  keys_ = dcts_ = keysAtLastWait_ = 0;
  dctSinceLastKey_ = false;
  lastByte_ = now;
}

void PageSyncCounter::keySent() {
  ++keys_;
  dctSinceLastKey_ = false;
}

void PageSyncCounter::received(std::uint64_t dcts, Clock::time_point now) {
  dcts_ += dcts;
  if (dcts > 0) dctSinceLastKey_ = true;
  lastByte_ = now;
}

std::optional<PageSyncCounter::Wait> PageSyncCounter::beginWait() const {
  if (keys_ == keysAtLastWait_) return std::nullopt;
  return Wait{keys_};
}

bool PageSyncCounter::complete(const Wait& wait, Clock::time_point now) const {
  if (mode_ == PageSync::PerKey) return dcts_ >= wait.keys;
  return dctSinceLastKey_ && now - lastByte_ >= quiet_;
}

std::optional<PageSyncCounter::Clock::time_point> PageSyncCounter::recheckAt(const Wait&) const {
  if (mode_ == PageSync::PerKey || !dctSinceLastKey_) return std::nullopt;
  return lastByte_ + quiet_;
}

void PageSyncCounter::finished(const Wait& wait) { keysAtLastWait_ = std::max(keysAtLastWait_, wait.keys); }

}  // namespace kvt
