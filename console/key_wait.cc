#include "console/key_wait.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace console {
namespace {

termios savedMode;
struct sigaction oldInt {}, oldTerm{}, oldHup{};
volatile sig_atomic_t rawModeActive = 0;

// A signal while the terminal is in raw mode must not leave it without echo.
void restoreAndRaise(int signal) {
  if (rawModeActive) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

char readByte() {
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n >= 0 || errno != EINTR) return byte;  // 0 bytes: end of input counts as a key
  }
}

}  // namespace

KeyWait::KeyWait() {
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
  onTerminal_ = true;
  termios raw = savedMode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  struct sigaction action {};
  action.sa_handler = restoreAndRaise;
  ::sigaction(SIGINT, &action, &oldInt);
  ::sigaction(SIGTERM, &action, &oldTerm);
  ::sigaction(SIGHUP, &action, &oldHup);
  rawModeActive = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

KeyWait::~KeyWait() {
  if (!onTerminal_) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  rawModeActive = 0;
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGHUP, &oldHup, nullptr);
}

void KeyWait::waitForKey() {
  readByte();
  if (!onTerminal_) return;
  // The rest of a key that sends several bytes (a letter in UTF-8, a cursor
  // key) belongs to this press, not to the next wait.
  pollfd more{STDIN_FILENO, POLLIN, 0};
  while (::poll(&more, 1, 30) > 0 && (more.revents & POLLIN)) {
    char rest[16];
    if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) break;
  }
}

}  // namespace console
