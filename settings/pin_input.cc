#include "settings/pin_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <optional>

namespace settings {
namespace {

termios savedTerminal;
volatile sig_atomic_t echoOff = 0;

void restoreTerminal() {
  if (echoOff) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    echoOff = 0;
  }
}

// A Ctrl-C during the prompt must not leave the terminal without echo.
extern "C" void restoreAndReraise(int signalNumber) {
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kInterruptingSignals); ++i) {
      ::sigaction(kInterruptingSignals[i], &action, &previous_[i]);
    }
    termios quiet = savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    echoOff = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    restoreTerminal();
    for (std::size_t i = 0; i < std::size(kInterruptingSignals); ++i) {
      ::sigaction(kInterruptingSignals[i], &previous_[i], nullptr);
    }
  }

 private:
  struct sigaction previous_[std::size(kInterruptingSignals)] {};
};

}  // namespace

SecretInput readSecretLine(std::string_view promptUtf8, std::span<char> buffer) {
  if (buffer.empty()) return SecretInput::TooLong;
  std::optional<EchoOff> quiet;
  if (::isatty(STDIN_FILENO) != 0) {
    // Echo off before the prompt: whatever is typed once it shows stays hidden.
    quiet.emplace();
    std::fwrite(promptUtf8.data(), 1, promptUtf8.size(), stderr);
    std::fflush(stderr);
  }

  std::size_t length = 0;
  bool tooLong = false;
  bool sawAnything = false;
  SecretInput result = SecretInput::Read;
  for (;;) {
    char c = 0;
    // One byte at a time, so that nothing after the line end is consumed.
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = SecretInput::ReadError;
      break;
    }
    if (got == 0) {
      if (!sawAnything) result = SecretInput::Ended;
      break;
    }
    sawAnything = true;
    if (c == '\n') break;
    if (length + 1 < buffer.size()) {
      buffer[length++] = c;
    } else {
      tooLong = true;
    }
  }
  quiet.reset();
  if (length > 0 && buffer[length - 1] == '\r') --length;
  buffer[length] = '\0';
  if (result == SecretInput::Read && tooLong) result = SecretInput::TooLong;
  return result;
}

}  // namespace settings
