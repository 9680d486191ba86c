#pragma once
// The colours a cell shows at a given moment: its colour numbers looked up
// in the palette, transparency resolved to the row or screen background,
// inverted polarity, and flashing or concealed glyphs hidden.

#include "cept/screen.h"
#include "render/image.h"
#include "render/render_options.h"

namespace render {

struct CellColours {
  Pixel foreground = 0;
  Pixel background = 0;
  bool glyphShown = true;  // false: the cell shows its background only
};

CellColours cellColours(const cept::Screen& screen, int row, int column, const RenderOptions& options);

// What shows through transparent cells of a row: the row's background, else
// the screen background; black where both are transparent.
Pixel behindRow(const cept::Screen& screen, int row);

// The colour of the border around the page: the screen background.
Pixel borderColour(const cept::Screen& screen);

}  // namespace render
