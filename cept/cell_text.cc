#include "cept/cell_text.h"

#include "cp850/cp850.h"
#include "cept/g2.h"

namespace cept {
namespace {

constexpr char32_t kShade = U'\u2592';  // graphics without a close Unicode form

// Six blocks as bits: 1 top left, 2 top right, 4 middle left, 8 middle right,
// 16 bottom left, 32 bottom right.
char32_t sextant(unsigned blocks) {
  switch (blocks) {
    case 0: return U' ';
    case 0x15: return U'\u258C';  // left half
    case 0x2A: return U'\u2590';  // right half
    case 0x3F: return U'\u2588';  // full block
    default: break;
  }
  // U+1FB00 … U+1FB3B list the other 60 patterns in order.
  unsigned index = blocks - 1;
  if (blocks > 0x15) --index;
  if (blocks > 0x2A) --index;
  return static_cast<char32_t>(0x1FB00 + index);
}

char32_t mosaic(std::uint8_t code) {
  if (code >= 0x40 && code <= 0x5E) return kShade;  // smooth-mosaic wedges
  return sextant((code & 0x1Fu) | ((code & 0x40u) ? 0x20u : 0u));
}

// A downloaded glyph drawn as the sextant closest to its bitmap.
char32_t drcsSextant(const DrcsStore& store, std::uint8_t code) {
  const DrcsGlyph* glyph = store.glyph(code);
  if (glyph == nullptr) return U' ';
  const int width = glyph->width();
  const int height = glyph->height();
  unsigned blocks = 0;
  for (int by = 0; by < 3; ++by) {
    for (int bx = 0; bx < 2; ++bx) {
      int lit = 0;
      int total = 0;
      for (int y = by * height / 3; y < (by + 1) * height / 3; ++y) {
        for (int x = bx * width / 2; x < (bx + 1) * width / 2; ++x) {
          ++total;
          if (glyph->pixel(x, y) != 0) ++lit;
        }
      }
      if (total > 0 && lit * 2 >= total) blocks |= 1u << (by * 2 + bx);
    }
  }
  return sextant(blocks);
}

}  // namespace

bool hiddenCell(const Screen& screen, int row, int column) {
  const Cell& cell = screen.cell(row, column);
  return row >= screen.rowCount() || cell.style.conceal || cell.upperHalf || cell.rightHalf;
}

std::uint8_t cellToCp850(const Screen& screen, int row, int column) {
  if (hiddenCell(screen, row, column)) return 0x20;
  const Glyph& glyph = screen.cell(row, column).glyph;
  switch (glyph.set) {
    case CharacterSet::Primary:
      return (glyph.code > 0x20 && glyph.code < 0x7F) ? glyph.code : 0x20;
    case CharacterSet::Composed:
      return g2::composeToCp850(glyph.diacritic, glyph.code);
    case CharacterSet::Supplementary:
      return g2::isDiacritic(glyph.code) ? 0x20 : g2::symbolToCp850(glyph.code);
    default:
      return 0x20;
  }
}

void appendCellUtf8(std::string& out, const Screen& screen, int row, int column) {
  if (hiddenCell(screen, row, column)) {
    out.push_back(' ');
    return;
  }
  const Glyph& glyph = screen.cell(row, column).glyph;
  char32_t character = U' ';
  switch (glyph.set) {
    case CharacterSet::Primary:
      // The primary set has the currency sign at 24 and an overline at 7E.
      character = glyph.code == 0x24 ? U'\u00A4' : glyph.code == 0x7E ? U'\u203E' : glyph.code;
      break;
    case CharacterSet::Composed: {
      const std::uint8_t letter = g2::composeToCp850(glyph.diacritic, glyph.code);
      if (letter >= 0x80) {
        character = cp850::toUnicode(letter);
      } else {
        cp850::appendUtf8(out, glyph.code);
        character = g2::diacriticToCombining(glyph.diacritic);
      }
      break;
    }
    case CharacterSet::Supplementary:
      character = g2::isDiacritic(glyph.code) ? g2::spacingAccent(glyph.code) : g2::symbolToUnicode(glyph.code);
      break;
    case CharacterSet::Mosaic:
      character = mosaic(glyph.code);
      break;
    case CharacterSet::Third:
      character = kShade;
      break;
    case CharacterSet::Drcs:
      character = drcsSextant(screen.drcs(), glyph.code);
      break;
    case CharacterSet::Unknown:
      break;
  }
  if (character != 0) cp850::appendUtf8(out, character);
}

}  // namespace cept
