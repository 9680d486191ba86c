#include "render/glyph_source.h"

namespace render {

void BoxGlyphs::draw(const Letter& letter, Coverage& out) {
  if (letter.base == U' ' || letter.base == U'\u00A0' || out.width < 4 || out.height < 4) return;
  // Inside a margin that leaves room between neighbouring letters.
  const int left = out.width / 6;
  const int right = out.width - 1 - out.width / 6;
  const int top = out.height / 5;
  const int bottom = out.height - 1 - out.height / 10;
  for (int x = left; x <= right; ++x) out.at(x, top) = out.at(x, bottom) = 255;
  for (int y = top; y <= bottom; ++y) out.at(left, y) = out.at(right, y) = 255;
}

}  // namespace render
