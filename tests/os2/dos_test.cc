// Tones, pauses and threads.

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os2/dos.h"
#include "os2/testing.h"

namespace {

std::atomic<ULONG> receivedArgument{0};
std::atomic<std::size_t> stackSeen{0};
std::atomic<bool> ran{false};

void worker(ULONG argument) {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  // Some real stack use: more than the requested 4096 bytes.
  volatile char scratch[64 * 1024];
  scratch[0] = 1;
  scratch[sizeof scratch - 1] = scratch[0];
  stackSeen = size;
  receivedArgument = argument;
  ran = true;
}

TEST(Threads, ASmallStackIsRaisedAndTheRequestKept) {
  os2::testing::clearThreadStarts();
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, worker, 0x1234, CREATE_READY | STACK_SPARSE, 4096), NO_ERROR);
  EXPECT_NE(tid, 0u);
  for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(ran);
  EXPECT_EQ(receivedArgument, 0x1234u);
  EXPECT_GE(stackSeen, 256u * 1024u);
  const auto starts = os2::testing::threadStarts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].function, worker);
  EXPECT_EQ(starts[0].argument, 0x1234u);
  EXPECT_EQ(starts[0].requestedStack, 4096u);
  EXPECT_GE(starts[0].actualStack, kMinimumThreadStack);
  EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, 0, 4096), ERROR_INVALID_PARAMETER);
}

TEST(Beeps, EveryToneIsRecordedAndBadFrequenciesRefused) {
  os2::testing::clearBeeps();
  EXPECT_EQ(DosBeep(300, 35), NO_ERROR);
  EXPECT_EQ(DosBeep(900, 10), NO_ERROR);
  EXPECT_EQ(DosBeep(20, 35), ERROR_INVALID_FREQUENCY);
  EXPECT_EQ(os2::testing::beeps(), (std::vector<os2::testing::Beep>{{300, 35}, {900, 10}}));
}

TEST(Pauses, TakeTheirTimeScaledAndAreRecorded) {
  os2::testing::recordPauses(true);
  os2::testing::clearPauses();
  os2::testing::setTimeScale(0.01);
  const auto start = std::chrono::steady_clock::now();
  DosSleep(3000);
  DosSleep(50);
  const auto took = std::chrono::steady_clock::now() - start;
  os2::testing::setTimeScale(0.0);
  os2::testing::recordPauses(false);
  EXPECT_GE(took, std::chrono::milliseconds(30));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_EQ(os2::testing::pauses(), (std::vector<ULONG>{3000, 50}));
}

}  // namespace
