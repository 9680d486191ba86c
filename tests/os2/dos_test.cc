// Tones (heard, or seen without a sound device), pauses and threads.

#include <QCoreApplication>
#include <QWidget>

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "os2/dos.h"
#include "os2/testing.h"
#include "os2/visual_bell.h"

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

std::atomic<int> heldRuns{0};

void countRun(ULONG /*argument*/) { ++heldRuns; }

TEST(Threads, HeldThreadsRunOnlyOnceReleased) {
  os2::testing::holdNewThreads(true);
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, countRun, 0, 0, 4096), NO_ERROR);
  ASSERT_EQ(DosCreateThread(&tid, countRun, 0, 0, 4096), NO_ERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(heldRuns, 0);
  os2::testing::holdNewThreads(false);
  for (int i = 0; i < 500 && heldRuns < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(heldRuns, 2);
}

TEST(Beeps, EveryToneIsRecordedAndBadFrequenciesRefused) {
  os2::testing::clearBeeps();
  EXPECT_EQ(DosBeep(300, 35), NO_ERROR);
  EXPECT_EQ(DosBeep(900, 10), NO_ERROR);
  EXPECT_EQ(DosBeep(20, 35), ERROR_INVALID_FREQUENCY);
  EXPECT_EQ(os2::testing::beeps(), (std::vector<os2::testing::Beep>{{300, 35}, {900, 10}}));
}

// Runs the window's loop until `done` or two seconds have passed.
template <typename Done>
bool settle(const Done& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(Beeps, WithoutASoundDeviceTheWindowFlashesForTheBeepsLength) {
  os2::testing::setSoundOutput(false);
  QWidget window;
  window.resize(200, 100);
  window.show();
  const auto veil = [&] { return window.findChild<QWidget*>(QString::fromLatin1(os2::detail::kVisualBellName)); };

  // A worker's beep: the window's loop draws the flash, and takes it away.
  std::thread worker([] { DosBeep(440, 300); });
  EXPECT_TRUE(settle([&] { return veil() != nullptr; })) << "the refused command is seen";
  worker.join();
  if (QWidget* shown = veil()) {
    EXPECT_EQ(shown->geometry(), window.rect()) << "over the whole window";
  }
  EXPECT_TRUE(settle([&] { return veil() == nullptr; }));

  // The window's own beep is drawn at once and gone when it returns.
  EXPECT_EQ(DosBeep(440, 50), NO_ERROR);
  EXPECT_EQ(veil(), nullptr);
  os2::testing::setSoundOutput(true);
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

TEST(Pauses, AnObserverSeesEachPauseOnItsThreadAndMayThrowIntoIt) {
  std::vector<ULONG> seen;
  std::thread::id observedThread;
  os2::testing::observePauses([&](ULONG milliseconds) {
    seen.push_back(milliseconds);
    observedThread = std::this_thread::get_id();
    if (milliseconds == 3000) throw std::runtime_error("held");
  });
  std::thread([] {
    DosSleep(100);
    EXPECT_THROW(DosSleep(3000), std::runtime_error);
  }).join();
  os2::testing::observePauses(nullptr);
  DosSleep(50);
  EXPECT_EQ(seen, (std::vector<ULONG>{100, 3000}));
  EXPECT_NE(observedThread, std::this_thread::get_id());
}

}  // namespace
