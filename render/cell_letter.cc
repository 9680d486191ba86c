#include "render/cell_letter.h"

#include "cept/g2.h"

namespace render {
namespace {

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
      if (cept::g2::isDiacritic(glyph.code)) return visible(Letter{cept::g2::spacingAccent(glyph.code)});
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
