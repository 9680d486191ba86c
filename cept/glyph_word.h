#pragma once
// A glyph packed into one word for the decoder's innermost loop: the glyph's
// three bytes as they lie in memory, and a flag for a diacritic that waits
// for its letter.

#include <bit>
#include <cstdint>
#include <cstring>

#include "cept/cell.h"

namespace cept {

using GlyphWord = std::uint32_t;

inline constexpr GlyphWord kGlyphBytes = 0x00FFFFFF;
inline constexpr GlyphWord kWaitsForLetter = 1u << 24;

static_assert(sizeof(Glyph) == 3 && std::endian::native == std::endian::little);

inline GlyphWord toWord(const Glyph& glyph) {
  GlyphWord word = 0;
  std::memcpy(&word, &glyph, sizeof glyph);
  return word;
}

inline Glyph toGlyph(GlyphWord word) {
  Glyph glyph;
  std::memcpy(static_cast<void*>(&glyph), &word, sizeof glyph);
  return glyph;
}

}  // namespace cept
