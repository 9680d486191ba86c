#pragma once
// The colour table: four tables of eight colours. Tables 0 and 1 are fixed
// (full and half intensity, entry 0 of table 1 transparent); tables 2 and 3
// can be redefined by the host. Cells keep colour numbers, so redefining a
// colour recolours everything already drawn with it.

#include <array>
#include <cstdint>

#include "cept/cell.h"

namespace cept {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

class Palette {
 public:
  static constexpr int kFirstRedefinable = 16;
  static constexpr int kDrcsColourCount = 4;

  Palette();

  // Colour number 0–31; other numbers give black.
  Rgb colour(int number) const;
  static constexpr bool transparent(int number) { return number == kTransparent; }

  // Colours 16–31 only; false (and nothing changed) for the fixed tables.
  bool define(int number, Rgb rgb);
  void resetRedefinable();

  // The colour numbers of the four colours of 4-colour DRCS glyphs.
  std::uint8_t drcsColour(int index) const { return drcsColours_[static_cast<std::size_t>(index & 3)]; }
  void defineDrcsColour(int index, std::uint8_t number);

  friend bool operator==(const Palette&, const Palette&) = default;

 private:
  std::array<Rgb, kColourCount> colours_;
  std::array<std::uint8_t, kDrcsColourCount> drcsColours_;
};

}  // namespace cept
