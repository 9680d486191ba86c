#pragma once
// Where the shapes of letters and symbols come from. The renderer asks for a
// character in a glyph box of a given size; a font-backed source (the Qt
// part) draws it from a font file, the built-in one draws a plain box so that
// builds without Qt still show where text stands.

#include <memory>

#include "render/coverage.h"

namespace render {

// A character to draw: a Unicode character, possibly followed by a
// combining mark that belongs on it (a composed letter with no precomposed
// form).
struct Letter {
  char32_t base = U' ';
  char32_t mark = 0;
  friend constexpr bool operator==(const Letter&, const Letter&) = default;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Fills `out` (already sized to the glyph box, all 0) with the letter. The
  // box is one character cell, or two cells wide or tall for enlarged sizes:
  // the letter is stretched to fill it as a decoder's character generator
  // would.
  virtual void draw(const Letter& letter, Coverage& out) = 0;
};

// Draws every visible letter as a hollow box: a source that needs no font.
class BoxGlyphs final : public GlyphSource {
 public:
  void draw(const Letter& letter, Coverage& out) override;
};

}  // namespace render
