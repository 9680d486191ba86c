// Requests from worker threads reach the window's thread in the order they
// were made, whichever event loop runs there.

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os2/message_box.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "os2/styles.h"
#include "os2/testing.h"
#include "os2/window.h"

namespace {

constexpr ULONG WM_NUMBER = WM_USER + 1;  // records mp1, answers mp1 * 2
constexpr ULONG WM_DONE = WM_USER + 2;

std::vector<ULONG> numbers;
bool done = false;

MRESULT recordingProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_NUMBER:
      numbers.push_back(LONGFROMMP(mp1));
      return MRFROMLONG(LONGFROMMP(mp1) * 2);
    case WM_DONE:
      done = true;
      return nullptr;
    default:
      return WinDefWindowProc(window, message, mp1, mp2);
  }
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinCreateMsgQueue(WinInitialize(0), 0);
    WinRegisterClass(1, "QueueTest", recordingProc, 0, 0);
    window_ = WinCreateWindow(HWND_DESKTOP, "QueueTest", "", 0, 0, 0, 200, 200, 0, HWND_TOP, 1, nullptr, nullptr);
    list_ = WinCreateWindow(window_, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 200, 200, window_, HWND_TOP, 2, nullptr,
                            nullptr);
    ASSERT_NE(window_, 0u);
    ASSERT_NE(list_, 0u);
    numbers.clear();
    done = false;
  }
  void TearDown() override {
    WinDestroyWindow(window_);
    os2::testing::stopAnsweringMessageBoxes();
    os2::testing::clearMessageBoxes();
  }

  static void runUntilDone() {
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

  HWND window_ = 0;
  HWND list_ = 0;
};

// A worker that posts lines from one reused buffer and reads back through
// cross-thread sends; returns the faults it saw.
std::vector<std::string> insertAndReadBack(HWND window, HWND list, int lines) {
  std::vector<std::string> faults;
  char buffer[40];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(buffer, sizeof buffer, "Zeile %d", i);
    WinPostMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(buffer));
    std::memset(buffer, '#', sizeof buffer - 1);  // the post must have taken its own copy
    if (i % 25 == 0) {
      const auto count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
      if (count != static_cast<ULONG>(i + 1)) faults.push_back("count " + std::to_string(count) + " after " + std::to_string(i));
      char line[40];
      WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof line), MPFROMP(line));
      if (std::string(line) != "Zeile " + std::to_string(i)) faults.push_back(std::string("read ") + line);
    }
    WinPostMsg(window, WM_NUMBER, MPFROMLONG(static_cast<ULONG>(i)), nullptr);
  }
  WinPostMsg(window, WM_DONE, nullptr, nullptr);
  return faults;
}

void expectCountingOrder(int count) {
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(numbers[static_cast<std::size_t>(i)], static_cast<ULONG>(i));
}

TEST_F(QueueTest, WorkerPostsAndReadsArriveInOrder) {
  std::vector<std::string> faults;
  std::thread worker([&] { faults = insertAndReadBack(window_, list_, 2000); });
  runUntilDone();
  worker.join();
  EXPECT_TRUE(faults.empty()) << faults.front();
  expectCountingOrder(2000);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMCOUNT, nullptr, nullptr)), 2000u);
}

TEST_F(QueueTest, WorkerRequestsKeepArrivingWhileAMessageBoxIsOpen) {
  std::vector<std::string> faults;
  std::thread worker;
  os2::testing::answerMessageBoxes([&](const os2::testing::MessageBoxShown&) {
    worker = std::thread([&] { faults = insertAndReadBack(window_, list_, 500); });
    runUntilDone();
    return MBID_OK;
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, window_, "offen", "Test", 1, MB_OK), MBID_OK);
  worker.join();
  EXPECT_TRUE(faults.empty()) << faults.front();
  expectCountingOrder(500);
}

TEST_F(QueueTest, GetMsgReturnsPostsInOrderAndHandlesSendsInside) {
  ULONG sendResult = 0;
  std::thread worker([&] {
    for (ULONG i = 0; i < 100; ++i) {
      WinPostMsg(window_, WM_NUMBER, MPFROMLONG(i), nullptr);
      if (i == 50) sendResult = LONGFROMMR(WinSendMsg(window_, WM_NUMBER, MPFROMLONG(1000), nullptr));
    }
    WinPostMsg(window_, WM_QUIT, nullptr, nullptr);
  });
  QMSG message{};
  std::vector<ULONG> returned;
  while (WinGetMsg(1, &message, 0, 0, 0)) {
    returned.push_back(message.msg);
    WinDispatchMsg(1, &message);
  }
  worker.join();
  EXPECT_EQ(message.msg, WM_QUIT);
  EXPECT_EQ(returned.size(), 100u);  // the send never comes out of WinGetMsg
  EXPECT_EQ(sendResult, 2000u);
  ASSERT_EQ(numbers.size(), 101u);
  EXPECT_EQ(numbers[51], 1000u);  // handled right after the posts made before it
  numbers.erase(numbers.begin() + 51);
  expectCountingOrder(100);
}

TEST_F(QueueTest, DestroyingTheQueueReleasesAWaitingSender) {
  std::atomic<bool> sending{false};
  MRESULT result = MRFROMLONG(1);
  std::thread worker([&] {
    sending = true;
    result = WinSendMsg(window_, WM_NUMBER, MPFROMLONG(7), nullptr);
  });
  while (!sending) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WinDestroyMsgQueue(1);
  worker.join();
  EXPECT_EQ(result, nullptr);
  EXPECT_TRUE(numbers.empty());
  EXPECT_EQ(WinPostMsg(window_, WM_NUMBER, nullptr, nullptr), FALSE);
}

}  // namespace
