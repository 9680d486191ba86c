#pragma once
// Which repertoire a graphic byte is drawn from: the four slots G0–G3 with
// their designated sets, the slots invoked into GL and GR, and the single
// shifts SS2/SS3.

#include <array>
#include <cstdint>

#include "cept/cell.h"
#include "cept/glyph_word.h"

namespace cept {

class CharacterSets {
 public:
  CharacterSets() { rebuild(); }

  void designate(int slot, CharacterSet set);
  // LS0–LS3: slot 0–3 into GL. LS1R–LS3R: slot 1–3 into GR (G0 never goes there).
  void invokeLeft(int slot);
  void invokeRight(int slot);
  // SS2/SS3: the next GL byte 20–7E only comes from slot 2 or 3.
  void singleShift(int slot) { singleShift_ = static_cast<std::uint8_t>(slot); }
  void cancelSingleShift() { singleShift_ = 0; }
  bool singleShiftPending() const { return singleShift_ != 0; }

  CharacterSet designation(int slot) const { return slots_[static_cast<std::size_t>(slot & 3)]; }
  int left() const { return left_; }
  int right() const { return right_; }

  // The glyph of a graphic byte (20–7F, A0–FF); consumes a single shift.
  // mosaicLeft: the serial L-set replaces GL.
  GlyphWord word(std::uint8_t byte, bool mosaicLeft) {
    if (singleShift_ != 0) [[unlikely]] {
      const auto slot = singleShift_;
      singleShift_ = 0;
      if (byte >= 0x20 && byte < 0x7F) return table(slots_[slot])[byte];
    }
    if (byte >= 0x80) return (*rightWords_)[byte & 0x7F];
    return leftTable(mosaicLeft)[byte];
  }
  Glyph glyph(std::uint8_t byte, bool mosaicLeft) { return toGlyph(word(byte, mosaicLeft)); }

  static Glyph glyphOf(CharacterSet set, std::uint8_t code);

  // The glyphs of GL and GR, by byte & 0x7F, while no single shift is pending.
  using Table = std::array<GlyphWord, 128>;
  const Table& leftTable(bool mosaicLeft) const { return mosaicLeft ? lSet() : *leftWords_; }
  const Table& rightTable() const { return *rightWords_; }

  friend bool operator==(const CharacterSets&, const CharacterSets&) = default;

 private:
  void rebuild();
  static const Table& table(CharacterSet set);
  static const Table& lSet();

  std::array<CharacterSet, 4> slots_{CharacterSet::Primary, CharacterSet::Mosaic, CharacterSet::Supplementary,
                                     CharacterSet::Third};
  std::uint8_t left_ = 0;
  std::uint8_t right_ = 2;
  std::uint8_t singleShift_ = 0;
  const Table* leftWords_ = nullptr;  // the glyphs of the sets in GL and GR
  const Table* rightWords_ = nullptr;
};

}  // namespace cept
