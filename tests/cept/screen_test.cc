#include "cept/screen.h"

#include <gtest/gtest.h>

namespace {

cept::Screen lettered() {
  cept::Screen screen;
  for (int row = 0; row < cept::kRows; ++row) screen.cell(row, 0).glyph.code = static_cast<std::uint8_t>('A' + row);
  return screen;
}

char first(const cept::Screen& screen, int row) { return static_cast<char>(screen.cell(row, 0).glyph.code); }

TEST(Screen, ScrollingMovesOnlyTheAreaAndBlanksWhatIsFreed) {
  cept::Screen up = lettered();
  up.setRowBackground(3, 5);
  up.scroll(2, 4, 1);
  EXPECT_EQ(first(up, 1), 'B');
  EXPECT_EQ(first(up, 2), 'D');
  EXPECT_EQ(up.rowBackground(2), 5);
  EXPECT_EQ(first(up, 3), 'E');
  EXPECT_EQ(first(up, 4), ' ');
  EXPECT_EQ(first(up, 5), 'F');

  cept::Screen down = lettered();
  down.scroll(0, 23, -30);  // more than the area: everything is blank
  for (int row = 0; row < cept::kRows; ++row) EXPECT_EQ(first(down, row), ' ');
}

TEST(Screen, ResetGivesThePowerUpScreen) {
  cept::Screen screen = lettered();
  screen.setRowProtected(3, true);
  screen.setTwentyRows(true);
  screen.palette().define(20, cept::Rgb{1, 2, 3});
  screen.cursor() = cept::Cursor{5, 5, true};
  screen.reset();
  EXPECT_EQ(screen, cept::Screen{});
}

}  // namespace
