#include "kvt/kavrel/page_sync.h"

#include <gtest/gtest.h>

namespace {

using kvt::PageSync;
using kvt::PageSyncCounter;
using namespace std::chrono_literals;

TEST(PageSync, PerKeyHostsAreInStepWhenEveryKeyHasItsDct) {
  PageSyncCounter sync(PageSync::PerKey);
  const auto t = PageSyncCounter::Clock::now();
  sync.start(t);
  EXPECT_FALSE(sync.beginWait().has_value()) << "no key yet: nothing to wait for";
  sync.keySent();
  sync.keySent();
  const auto wait = sync.beginWait();
  ASSERT_TRUE(wait.has_value());
  sync.received(1, t);
  EXPECT_FALSE(sync.complete(*wait, t)) << "the first key's DCT must not end the wait";
  sync.received(1, t);
  EXPECT_TRUE(sync.complete(*wait, t));
  sync.finished(*wait);
  EXPECT_FALSE(sync.beginWait().has_value()) << "no key since the last wait";
}

TEST(PageSync, PageHostsNeedADctAfterTheLastKeyAndThenQuiet) {
  PageSyncCounter sync(PageSync::Page, 250ms);
  const auto t = PageSyncCounter::Clock::now();
  sync.start(t);
  sync.keySent();
  const auto wait = sync.beginWait();
  ASSERT_TRUE(wait.has_value());
  sync.received(1, t + 10ms);
  EXPECT_FALSE(sync.complete(*wait, t + 100ms));
  sync.received(0, t + 200ms);  // bytes behind the DCT set up the input line
  EXPECT_FALSE(sync.complete(*wait, t + 400ms));
  EXPECT_TRUE(sync.complete(*wait, t + 450ms));
  EXPECT_EQ(sync.recheckAt(*wait), t + 450ms);
}

}  // namespace
