#pragma once
// A shape as coverage: for each pixel of a glyph box, how much of it the
// shape covers, 0 (background) to 255 (foreground). Letters, mosaics and
// line-drawing shapes all reach the page in this form.

#include <cstdint>
#include <vector>

namespace render {

struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;  // width × height, rows top to bottom
  bool blank = true;                // every value is 0

  Coverage() = default;
  Coverage(int w, int h) : width(w), height(h), alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}

  std::uint8_t at(int x, int y) const { return alpha[static_cast<std::size_t>(y * width + x)]; }
  std::uint8_t& at(int x, int y) { return alpha[static_cast<std::size_t>(y * width + x)]; }
  // Recomputes `blank` after the values were written.
  void settle();
};

}  // namespace render
