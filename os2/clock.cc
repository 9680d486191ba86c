#include <chrono>
#include <thread>

#include "os2/dos.h"
#include "os2/testing_state.h"

namespace os2::detail {

void pause(ULONG milliseconds) {
  double scale = 1.0;
  {
    auto& state = testingState();
    std::lock_guard lock(state.mutex);
    scale = state.timeScale;
  }
  const auto duration = std::chrono::duration<double, std::milli>(milliseconds * scale);
  if (duration.count() <= 0.0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(duration);
}

}  // namespace os2::detail

APIRET DosSleep(ULONG milliseconds) {
  os2::testing::PauseObserver observer;
  {
    auto& state = os2::detail::testingState();
    std::lock_guard lock(state.mutex);
    if (state.recordPauses) state.pauses.push_back(milliseconds);
    observer = state.pauseObserver;
  }
  // Outside the lock: the observer may wait for the test's own thread.
  if (observer) observer(milliseconds);
  os2::detail::pause(milliseconds);
  return NO_ERROR;
}
