#include "cept/character_sets.h"

#include "cept/g2.h"

namespace cept {
Glyph CharacterSets::glyphOf(CharacterSet set, std::uint8_t code) {
  code &= 0x7F;
  // 20 is a blank in every set (an empty sextant in the mosaic set, which
  // hold mosaic repeats as such); 7F is no graphic anywhere.
  if (code == 0x7F || code < 0x20) return kBlankGlyph;
  if (code == 0x20) return set == CharacterSet::Mosaic ? Glyph{CharacterSet::Mosaic, 0x20, 0} : kBlankGlyph;
  return Glyph{set, code, 0};
}

namespace {

// 40 (dialytika tonos) is drawn as a mark of its own; the other diacritics
// wait for their letter.
GlyphWord wordOf(const Glyph& glyph) {
  const bool waits = glyph.set == CharacterSet::Supplementary && glyph.code != 0x40 && g2::isDiacritic(glyph.code);
  return toWord(glyph) | (waits ? kWaitsForLetter : 0);
}

}  // namespace

const CharacterSets::Table& CharacterSets::table(CharacterSet set) {
  static const std::array<Table, 7> kTables = [] {
    std::array<Table, 7> tables{};
    for (std::size_t s = 0; s < tables.size(); ++s) {
      for (unsigned code = 0; code < 128; ++code) {
        tables[s][code] = wordOf(glyphOf(static_cast<CharacterSet>(s), static_cast<std::uint8_t>(code)));
      }
    }
    return tables;
  }();
  return kTables[static_cast<std::size_t>(set)];
}

// The serial L-set: sextants where G1 has them, the primary set's capitals
// and symbols in 40–5F.
const CharacterSets::Table& CharacterSets::lSet() {
  static const Table kLSet = [] {
    Table glyphs{};
    for (unsigned code = 0; code < 128; ++code) {
      const bool capital = code >= 0x40 && code <= 0x5F;
      glyphs[code] = wordOf(glyphOf(capital ? CharacterSet::Primary : CharacterSet::Mosaic, static_cast<std::uint8_t>(code)));
    }
    return glyphs;
  }();
  return kLSet;
}

void CharacterSets::rebuild() {
  leftWords_ = &table(slots_[left_]);
  rightWords_ = &table(slots_[right_]);
}

void CharacterSets::designate(int slot, CharacterSet set) {
  slots_[static_cast<std::size_t>(slot & 3)] = set;
  rebuild();
}

void CharacterSets::invokeLeft(int slot) {
  left_ = static_cast<std::uint8_t>(slot & 3);
  rebuild();
}

void CharacterSets::invokeRight(int slot) {
  if (slot < 1 || slot > 3) return;
  right_ = static_cast<std::uint8_t>(slot);
  rebuild();
}

}  // namespace cept
