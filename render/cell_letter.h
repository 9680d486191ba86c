#pragma once
// The character a text cell shows: letters of the primary set, symbols and
// lone accents of the supplementary set, and composed letters, as Unicode
// for a font.

#include <optional>

#include "cept/cell.h"
#include "render/glyph_source.h"

namespace render {

// nullopt for blanks, unused positions and glyphs that are not text
// (mosaics, line drawing, DRCS).
std::optional<Letter> letterOf(const cept::Glyph& glyph);

}  // namespace render
