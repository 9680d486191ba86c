#pragma once
// How a page is to be drawn: its size, and the moment of the things that
// change over time (flashing, concealed text revealed by the user, the
// cursor).

namespace render {

// The page in logical pixels: 40 cells of 12 pixels across, 24 rows of 10
// (or 20 rows of 12) down. A 4:3 screen shows them with pixels half again as
// tall as wide, e.g. at scale 2 × 3.
inline constexpr int kPageWidth = 480;
inline constexpr int kPageHeight = 240;
inline constexpr int kCellWidth = 12;
inline constexpr int kMaxScale = 8;

// Flashing runs through this many phases per cycle; normal flashing shows
// in the first half, the fast three-phase kinds are each dark in one third.
inline constexpr int kFlashPhases = 6;

struct RenderOptions {
  int scaleX = 1;  // 1 … kMaxScale; other values are taken to the nearest
  int scaleY = 1;
  int flashPhase = 0;   // 0 … kFlashPhases − 1, taken modulo
  bool reveal = false;  // show concealed text
  bool cursor = false;  // mark the cursor's cell while the page shows it
};

// The 4:3 picture a person looks at: twice as wide and three times as tall.
inline constexpr RenderOptions kScreenPicture{2, 3};

}  // namespace render
