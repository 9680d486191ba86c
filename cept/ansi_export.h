#pragma once
// The screen for a colour terminal: the UTF-8 rows of toUtf8Text with SGR
// escapes for the cells' colours, flashing and underlining.

#include <string>

#include "cept/screen.h"

namespace cept {

enum class AnsiColours { TrueColour, Palette256 };

// 24 rows joined by LF; each row ends with an SGR reset.
std::string toAnsiText(const Screen& screen, AnsiColours colours);

}  // namespace cept
