#pragma once
// Reading a secret line from standard input: from a terminal with the echo
// switched off (and switched on again even when the user interrupts), from a
// pipe or file one line as it comes.

#include <span>
#include <string_view>

namespace settings {

enum class SecretInput {
  Read,       // buffer holds the line without its line end, NUL-terminated
  Ended,      // end of input before a line
  TooLong,    // the line does not fit the buffer (it was read up to its end)
  ReadError,
};

// promptUtf8 goes to standard error, and only when standard input is a terminal.
SecretInput readSecretLine(std::string_view promptUtf8, std::span<char> buffer);

}  // namespace settings
