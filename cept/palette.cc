#include "cept/palette.h"

namespace cept {
namespace {

constexpr Rgb entry(int index, std::uint8_t level) {
  return Rgb{static_cast<std::uint8_t>((index & 1) ? level : 0), static_cast<std::uint8_t>((index & 2) ? level : 0),
             static_cast<std::uint8_t>((index & 4) ? level : 0)};
}

}  // namespace

Palette::Palette() {
  for (int i = 0; i < 8; ++i) {
    colours_[static_cast<std::size_t>(i)] = entry(i, 0xFF);
    colours_[static_cast<std::size_t>(8 + i)] = entry(i, 0x7F);
  }
  resetRedefinable();
  drcsColours_ = {16, 17, 18, 19};
}

Rgb Palette::colour(int number) const {
  if (number < 0 || number >= kColourCount) return Rgb{};
  return colours_[static_cast<std::size_t>(number)];
}

bool Palette::define(int number, Rgb rgb) {
  if (number < kFirstRedefinable || number >= kColourCount) return false;
  colours_[static_cast<std::size_t>(number)] = rgb;
  return true;
}

// Tables 2 and 3 both start as copies of table 0.
void Palette::resetRedefinable() {
  for (int i = 0; i < 16; ++i) colours_[static_cast<std::size_t>(kFirstRedefinable + i)] = entry(i & 7, 0xFF);
}

void Palette::defineDrcsColour(int index, std::uint8_t number) {
  if (index < 0 || index >= kDrcsColourCount || number >= kColourCount) return;
  drcsColours_[static_cast<std::size_t>(index)] = number;
}

}  // namespace cept
