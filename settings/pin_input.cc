#include "settings/pin_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "terminal/echo_off.h"

namespace settings {

SecretInput readSecretLine(std::string_view promptUtf8, std::span<char> buffer) {
  if (buffer.empty()) return SecretInput::TooLong;
  std::optional<terminal::EchoOff> quiet;
  if (::isatty(STDIN_FILENO) != 0) {
    // Echo off before the prompt: whatever is typed once it shows stays hidden.
    quiet.emplace(terminal::Input::Lines);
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
