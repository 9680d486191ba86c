#pragma once
// One character position of the screen: what is drawn there and how.

#include <cstdint>

#include "cept/size.h"

namespace cept {

// Where a glyph comes from. Composed = a base letter of the primary set with
// a diacritic of the supplementary set in one cell.
enum class CharacterSet : std::uint8_t { Primary, Supplementary, Mosaic, Third, Drcs, Composed, Unknown };

struct Glyph {
  CharacterSet set = CharacterSet::Primary;
  std::uint8_t code = 0x20;       // 20–7E inside the set
  std::uint8_t diacritic = 0;     // G2 diacritic 41–4F of a composed letter, else 0

  constexpr bool blank() const { return code == 0x20 || set == CharacterSet::Unknown; }
  friend constexpr bool operator==(const Glyph&, const Glyph&) = default;
};

inline constexpr Glyph kBlankGlyph{};

// Colour numbers index the 32-entry colour table (table × 8 + entry).
inline constexpr std::uint8_t kColourCount = 32;
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 7;
inline constexpr std::uint8_t kTransparent = 8;  // entry 0 of table 1

enum class Flash : std::uint8_t {
  Steady,
  Normal,
  InvertedPhase,
  AlternateTables,  // alternates between tables 0/1 or 2/3
  Phase1,
  Phase2,
  Phase3,
  RunRight,
  RunLeft,
};

// How a cell's glyph is shown, apart from its shape and size.
struct Style {
  std::uint8_t foreground = kWhite;
  std::uint8_t background = kBlack;
  Flash flash = Flash::Steady;
  bool conceal = false;
  bool lined = false;     // underlined text, separated mosaics
  bool inverted = false;  // polarity
  bool box = false;

  friend constexpr bool operator==(const Style&, const Style&) = default;
};

struct Cell {
  Glyph glyph;
  Style style;
  Size size = Size::Normal;
  // The part of an enlarged glyph this cell shows: the cursor row holds the
  // lower half of a tall glyph, the row above it the upper half.
  bool upperHalf = false;
  bool rightHalf = false;
  bool serialAttribute = false;  // the cell is taken by a serial C1 code

  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace cept
