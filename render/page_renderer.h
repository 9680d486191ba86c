#pragma once
// Draws a decoder screen into a picture: every cell with its colours,
// size, underline, flashing and concealment; letters from a glyph source,
// mosaics, line drawing and DRCS glyphs by hand. Any screen the decoder can
// produce renders; nothing here fails.
//
// The renderer keeps the shapes it has drawn, so drawing the next page of
// the same size is cheap. One renderer per thread.

#include <cstdint>
#include <unordered_map>

#include "cept/screen.h"
#include "render/coverage.h"
#include "render/glyph_source.h"
#include "render/image.h"
#include "render/render_options.h"

namespace render {

class PageRenderer {
 public:
  // `glyphs` must outlive the renderer.
  explicit PageRenderer(GlyphSource& glyphs) : glyphs_(glyphs) {}

  // Draws into `out`, which becomes kPageWidth·scaleX × kPageHeight·scaleY.
  void render(const cept::Screen& screen, const RenderOptions& options, Image& out);
  Image render(const cept::Screen& screen, const RenderOptions& options = {});

 private:
  struct Box {
    int width;   // the whole glyph: one cell, or two for enlarged sizes
    int height;
    int offsetX;  // where this cell's part of it starts
    int offsetY;
  };

  void drawCell(const cept::Screen& screen, int row, int column, int x0, int y0, int cellWidth, int cellHeight,
                const RenderOptions& options, Image& out);
  void drawDrcs(const cept::Screen& screen, const cept::Cell& cell, const Box& box, int x0, int y0, int cellWidth,
                int cellHeight, Pixel foreground, Pixel background, Image& out);
  const Coverage& shape(const cept::Glyph& glyph, bool separated, int width, int height);

  GlyphSource& glyphs_;
  std::unordered_map<std::uint64_t, Coverage> shapes_;
};

}  // namespace render
