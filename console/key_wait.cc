#include "console/key_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console {
namespace {

char readByte() {
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n >= 0 || errno != EINTR) return byte;  // 0 bytes: end of input counts as a key
  }
}

}  // namespace

KeyWait::KeyWait() : quiet_(terminal::Input::Keys) {}

void KeyWait::waitForKey() {
  readByte();
  if (!quiet_.active()) return;
  // The rest of a key that sends several bytes (a letter in UTF-8, a cursor
  // key) belongs to this press, not to the next wait.
  pollfd more{STDIN_FILENO, POLLIN, 0};
  while (::poll(&more, 1, 30) > 0 && (more.revents & POLLIN)) {
    char rest[16];
    if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) break;
  }
}

}  // namespace console
