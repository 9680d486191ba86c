#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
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
  // A pause is never shorter than asked, and should not be longer either:
  // the kernel may round a sleep up by the thread's timer slack (50 µs by
  // default) to batch wake-ups, which over a run's many pauses adds up. A
  // pausing thread asks for none, and sleeps to an absolute deadline so
  // that a signal cannot stretch it.
  static thread_local const bool preciseTimers = [] { return ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0; }();
  (void)preciseTimers;
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
  deadline.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
  deadline.tv_nsec += static_cast<long>(nanoseconds % 1'000'000'000);
  if (deadline.tv_nsec >= 1'000'000'000) {
    deadline.tv_nsec -= 1'000'000'000;
    ++deadline.tv_sec;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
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
