#pragma once
// The graphic characters the renderer draws itself: sextant mosaics
// (contiguous and separated) and smooth-mosaic wedges of the mosaic set, and
// the line-drawing, arrow and symbol shapes of the third set.

#include <cstdint>

#include "render/coverage.h"

namespace render {

// Mosaic set (G1) code 21–7E into `out` (sized to the glyph box, all 0):
// sextants 21–3F and 60–7E, separated when lining is on; wedges and bars
// 40–5E; the full block 5F.
void drawMosaic(std::uint8_t code, bool separated, Coverage& out);

// Third set (G3) code 21–7E: lines, corners, crossings, arrows, dots and
// circles, shades and symbols at 21–5F; diagonal wedges at 60–6D and 70–7D
// (each the complement of the mosaic set's wedge 20 codes below).
void drawThirdSet(std::uint8_t code, Coverage& out);

}  // namespace render
