#include "cept/text_export.h"

#include "cept/cell_text.h"

namespace cept {

bool validTextArea(int row0, int col0, int row1, int col1) {
  return row0 >= 0 && row0 <= row1 && row1 < kRows && col0 >= 0 && col0 <= col1 && col1 < kColumns;
}

std::string toText(const Screen& screen, int row0, int col0, int row1, int col1) {
  std::string text;
  if (!validTextArea(row0, col0, row1, col1)) return text;
  text.reserve(static_cast<std::size_t>((row1 - row0 + 1) * (col1 - col0 + 2)));
  for (int row = row0; row <= row1; ++row) {
    if (row != row0) text.push_back('\n');
    for (int column = col0; column <= col1; ++column) text.push_back(static_cast<char>(cellToCp850(screen, row, column)));
  }
  return text;
}

std::string toUtf8Text(const Screen& screen) {
  std::string text;
  text.reserve(kRows * (kColumns * 3 + 1));
  for (int row = 0; row < kRows; ++row) {
    if (row != 0) text.push_back('\n');
    for (int column = 0; column < kColumns; ++column) appendCellUtf8(text, screen, row, column);
  }
  return text;
}

}  // namespace cept
