#include "render/cell_letter.h"

#include "cept/g2.h"

namespace render {
namespace {

// Spacing forms of the G2 diacritics, for an accent that stands alone.
char32_t spacingAccent(std::uint8_t diacritic) {
  switch (diacritic) {
    case 0x40: return U'\u0385';
    case 0x41: return U'`';
    case 0x42: return U'\u00B4';
    case 0x43: return U'^';
    case 0x44: return U'~';
    case 0x45: return U'\u00AF';
    case 0x46: return U'\u02D8';
    case 0x47: return U'\u02D9';
    case 0x48:
    case 0x49: return U'\u00A8';
    case 0x4A: return U'\u02DA';
    case 0x4B: return U'\u00B8';
    case 0x4D: return U'\u02DD';
    case 0x4E: return U'\u02DB';
    case 0x4F: return U'\u02C7';
    default: return U' ';
  }
}

std::optional<Letter> visible(Letter letter) {
  if (letter.base == U' ' && letter.mark == 0) return std::nullopt;
  return letter;
}

}  // namespace

std::optional<Letter> letterOf(const cept::Glyph& glyph) {
  using cept::CharacterSet;
  if (glyph.code <= 0x20 || glyph.code >= 0x7F) return std::nullopt;
  switch (glyph.set) {
    case CharacterSet::Primary:
      // The primary set has the currency sign at 24 and an overline at 7E.
      if (glyph.code == 0x24) return Letter{U'\u00A4'};
      if (glyph.code == 0x7E) return Letter{U'\u203E'};
      return Letter{glyph.code};
    case CharacterSet::Supplementary:
      if (cept::g2::isDiacritic(glyph.code)) return visible(Letter{spacingAccent(glyph.code)});
      return visible(Letter{cept::g2::symbolToUnicode(glyph.code)});
    case CharacterSet::Composed: {
      const char32_t mark = cept::g2::diacriticToCombining(glyph.diacritic);
      return Letter{glyph.code, mark};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace render
