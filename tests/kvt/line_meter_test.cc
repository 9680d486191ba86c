// The line speed in the decoder's status bar.

#include "kvt/kavrel/line_meter.h"

#include <gtest/gtest.h>

namespace {

using kvt::LineMeter;
using namespace std::chrono_literals;

TEST(LineMeter, APacedBurstIsMeasuredFromItsFirstChunkToItsLast) {
  LineMeter meter;
  const auto start = LineMeter::Clock::time_point{} + 10s;
  // 1200 bit/s: 120 bytes a second, in chunks of 24 bytes every 200 ms.
  for (int i = 0; i <= 5; ++i) meter.received(24, start + i * 200ms);
  ASSERT_TRUE(meter.bitsPerSecond().has_value());
  EXPECT_EQ(*meter.bitsPerSecond(), 1200u);
  EXPECT_FALSE(meter.unpaced());
  EXPECT_EQ(meter.total(), 144u);
}

TEST(LineMeter, APageAtOnceIsUnpacedAndAPauseStartsANewBurst) {
  LineMeter meter;
  const auto start = LineMeter::Clock::time_point{} + 10s;
  EXPECT_FALSE(meter.bitsPerSecond().has_value()) << "nothing measured yet";
  meter.received(1500, start);
  EXPECT_TRUE(meter.unpaced());
  EXPECT_FALSE(meter.bitsPerSecond().has_value());
  // After a pause, a slow burst: 2400 bit/s.
  const auto later = start + 2s;
  for (int i = 0; i <= 10; ++i) meter.received(24, later + i * 100ms);
  EXPECT_FALSE(meter.unpaced());
  EXPECT_EQ(meter.bitsPerSecond().value_or(0), 2400u);
  // A two-byte echo tells nothing new.
  meter.received(2, later + 5s);
  EXPECT_EQ(meter.bitsPerSecond().value_or(0), 2400u);
  meter.reset();
  EXPECT_EQ(meter.total(), 0u);
  EXPECT_FALSE(meter.bitsPerSecond().has_value());
}

}  // namespace
