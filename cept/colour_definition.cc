#include "cept/colour_definition.h"

namespace cept {
namespace {

constexpr int kMaxNumber = 99;

// Two bytes 0 1 R3 G3 B3 R2 G2 B2 and 0 1 R1 G1 B1 R0 G0 B0: 4 bits per channel.
Rgb decodePair(std::uint8_t high, std::uint8_t low) {
  const auto channel = [&](int shift) {
    const int level = (((high >> shift) & 1) << 3) | (((high >> (shift - 3)) & 1) << 2) |
                      (((low >> shift) & 1) << 1) | ((low >> (shift - 3)) & 1);
    return static_cast<std::uint8_t>(level * 0x11);
  };
  return Rgb{channel(5), channel(4), channel(3)};
}

}  // namespace

void ColourDefinition::begin() {
  step_ = Step::Start;
  number_ = 0;
  digits_ = 0;
  pending_ = -1;
}

void ColourDefinition::data(std::uint8_t byte, Palette& palette) {
  switch (step_) {
    case Step::Start:
      if (byte == 0x20) {
        target_ = Target::Colours;
        step_ = Step::Header;
      } else if (byte == 0x21) {
        palette.resetRedefinable();
        step_ = Step::Done;
      } else if (byte >= 0x30 && byte <= 0x39) {
        number_ = byte - 0x30;
        digits_ = 1;
        step_ = Step::Number;
      } else {
        step_ = Step::Done;
      }
      return;
    case Step::Header:
      // 20 22 20 35 40 selects the DRCS colour map; 20 alone the colours.
      if (byte == 0x22) target_ = Target::DrcsColours;
      return;
    case Step::Number:
      if (byte >= 0x30 && byte <= 0x39 && digits_ < 2) {
        number_ = number_ * 10 + (byte - 0x30);
        ++digits_;
        return;
      }
      step_ = Step::Values;
      [[fallthrough]];
    case Step::Values:
      value(byte, palette);
      return;
    case Step::Done:
      return;
  }
}

void ColourDefinition::value(std::uint8_t byte, Palette& palette) {
  if (byte < 0x40 || number_ > kMaxNumber) return;
  if (target_ == Target::DrcsColours) {
    palette.defineDrcsColour(number_, static_cast<std::uint8_t>(byte & 0x1F));
    ++number_;
    return;
  }
  if (pending_ < 0) {
    pending_ = byte;
    return;
  }
  palette.define(number_, decodePair(static_cast<std::uint8_t>(pending_), byte));
  pending_ = -1;
  ++number_;
}

}  // namespace cept
