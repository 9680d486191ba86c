#include "terminal/echo_off.h"

#include <termios.h>
#include <unistd.h>

namespace terminal {
namespace {

// One mode is changed at a time; the signal handler needs it without an object.
termios savedMode;
volatile sig_atomic_t modeChanged = 0;

void restoreMode() {
  if (modeChanged) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    modeChanged = 0;
  }
}

extern "C" void restoreAndReraise(int signalNumber) {
  restoreMode();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

EchoOff::EchoOff(Input input) {
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
  struct sigaction action {};
  action.sa_handler = restoreAndReraise;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &action, &previous_[i]);
  }
  handlersSet_ = true;
  termios quiet = savedMode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (input == Input::Lines) {
    quiet.c_lflag |= ECHONL;
  } else {
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
  }
  modeChanged = 1;
  active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
  if (!active_) modeChanged = 0;
}

EchoOff::~EchoOff() {
  restoreMode();
  if (!handlersSet_) return;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
  }
}

}  // namespace terminal
