#pragma once
// What one cell contributes to a text form of the screen: its code page 850
// byte (the text export) or its Unicode characters (terminals). Cells that
// show nothing readable — hidden rows, concealed text, the other parts of an
// enlarged glyph — are blanks in both.

#include <cstdint>
#include <string>

#include "cept/screen.h"

namespace cept {

// True when the cell shows no character of its own.
bool hiddenCell(const Screen& screen, int row, int column);

// CP850 byte: text and letters as themselves, graphics as blanks.
std::uint8_t cellToCp850(const Screen& screen, int row, int column);

// Appends the cell as UTF-8: letters and symbols as Unicode characters, mosaics
// and DRCS glyphs as block sextants, other graphics as a shade.
void appendCellUtf8(std::string& out, const Screen& screen, int row, int column);

}  // namespace cept
