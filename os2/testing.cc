#include "os2/testing.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

#include <utility>

#include "os2/message_box.h"
#include "os2/message_queue_impl.h"
#include "os2/testing_qt.h"
#include "os2/testing_state.h"
#include "os2/window_registry.h"

namespace os2::detail {

TestingState& testingState() {
  static TestingState state;
  return state;
}

}  // namespace os2::detail

namespace os2::testing {

using detail::testingState;

std::vector<Beep> beeps() {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  return {state.beeps.begin(), state.beeps.end()};
}

void clearBeeps() {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.beeps.clear();
}

void setSoundOutput(bool enabled) {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.soundOutput = enabled;
}

void setTimeScale(double factor) {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.timeScale = factor < 0.0 ? 0.0 : factor;
}

void recordPauses(bool on) {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.recordPauses = on;
}

std::vector<ULONG> pauses() {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  return state.pauses;
}

void clearPauses() {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.pauses.clear();
}

void observePauses(PauseObserver observer) {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.pauseObserver = std::move(observer);
}

std::vector<ThreadStart> threadStarts() {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  return {state.threadStarts.begin(), state.threadStarts.end()};
}

void clearThreadStarts() {
  auto& state = testingState();
  std::lock_guard lock(state.mutex);
  state.threadStarts.clear();
}

void holdNewThreads(bool on) {
  auto& state = testingState();
  {
    std::lock_guard lock(state.mutex);
    state.holdThreads = on;
  }
  state.threadsReleased.notify_all();
}

void answerMessageBoxes(MessageBoxAnswerer answerer) { testingState().messageBoxAnswerer = std::move(answerer); }

void scriptMessageBoxAnswers(std::vector<ULONG> answers) {
  auto script = std::make_shared<std::deque<ULONG>>(answers.begin(), answers.end());
  answerMessageBoxes([script](const MessageBoxShown&) {
    if (script->empty()) return MBID_ERROR;
    const ULONG answer = script->front();
    script->pop_front();
    return answer;
  });
}

void stopAnsweringMessageBoxes() { testingState().messageBoxAnswerer = nullptr; }

std::vector<MessageBoxShown> messageBoxes() { return testingState().messageBoxes; }

void clearMessageBoxes() { testingState().messageBoxes.clear(); }

void driveDialogs(std::function<void(HWND)> driver) { testingState().dialogDriver = std::move(driver); }

void stopDrivingDialogs() { testingState().dialogDriver = nullptr; }

void processPending() {
  const auto queue = detail::currentQueue();
  // Handling a request may queue more; a bound keeps a request that always
  // queues another from holding the test forever.
  for (int round = 0; round < 10000; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (queue) queue->handleWaiting();
    if (!queue || !queue->hasWaiting()) break;
  }
}

bool saveScreenshot(HWND window, const std::string& pngPath) {
  QWidget* widget = detail::widgetOf(window);
  if (!widget) return false;
  processPending();
  return widget->grab().save(QString::fromStdString(pngPath), "PNG");
}

QWidget* widgetOf(HWND window) { return detail::widgetOf(window); }

}  // namespace os2::testing
