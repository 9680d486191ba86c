#pragma once
// The screen as text. toText is what the decoder library hands to programs:
// code page 850, one line per row, each exactly col1 − col0 + 1 bytes, rows
// joined by LF with none after the last. toUtf8Text is the same page for a
// UTF-8 terminal.

#include <string>

#include "cept/screen.h"

namespace cept {

// 0 ≤ row0 ≤ row1 ≤ 23 and 0 ≤ col0 ≤ col1 ≤ 39.
bool validTextArea(int row0, int col0, int row1, int col1);

// The area's text (inclusive, 0-based coordinates); empty when the area is
// not valid. The whole screen is 24 × 40 bytes + 23 LF = 983 bytes.
std::string toText(const Screen& screen, int row0, int col0, int row1, int col1);

// All 24 rows, LF-joined: letters with diacritics as Unicode letters,
// supplementary symbols as themselves, graphics as block characters.
std::string toUtf8Text(const Screen& screen);

}  // namespace cept
