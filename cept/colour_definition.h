#pragma once
// Reads colour definitions (US 26 …): redefinitions of the colours 16–31,
// the reset of tables 2 and 3, and the colour map of 4-colour DRCS glyphs.
// Odd or surplus data is dropped.

#include <cstdint>

#include "cept/palette.h"

namespace cept {

class ColourDefinition {
 public:
  // A new US 26 sequence begins; what the last header chose stays.
  void begin();
  // One data byte 20–7F of the sequence.
  void data(std::uint8_t byte, Palette& palette);
  void reset() { *this = ColourDefinition{}; }

 private:
  enum class Target : std::uint8_t { Colours, DrcsColours };
  enum class Step : std::uint8_t { Start, Header, Number, Values, Done };

  void value(std::uint8_t byte, Palette& palette);

  Target target_ = Target::Colours;
  Step step_ = Step::Start;
  int number_ = 0;
  int digits_ = 0;
  int pending_ = -1;  // first byte of a colour pair
};

}  // namespace cept
