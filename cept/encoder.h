#pragma once
// Host side of CEPT: builds the byte stream of a page. Texts are CP850;
// German letters go out as SS2 + diacritic + letter (the 7-bit form, which
// every decoder reads), anything CEPT cannot show as '?'.

#include <cstdint>
#include <string>
#include <string_view>

#include "cept/size.h"

namespace cept {

enum class Colour : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

class Encoder {
 public:
  // The usual page start: cursor off, limited reset to parallel mode,
  // clear screen, 40x24 format with wrap-around.
  Encoder& beginPage();
  // Cursor to row 24, column 1 and on: where the user's input goes next.
  // Ends no transmission: the DCT is the caller's.
  Encoder& endPage();

  Encoder& cursorOn();
  Encoder& cursorOff();
  Encoder& clearScreen();
  Encoder& home();
  // Row 1–24, column 1–40; out-of-range values are clamped.
  Encoder& moveTo(int row, int column);
  Encoder& clearToEndOfRow();
  Encoder& parallelMode();
  Encoder& foreground(Colour colour);  // parallel mode
  Encoder& background(Colour colour);  // parallel mode
  Encoder& size(Size size);
  // CP850 text at the cursor; runs of four or more equal characters use RPT.
  Encoder& text(std::string_view cp850);
  // The same character count times (RPT when it pays).
  Encoder& repeat(char cp850, int count);
  // A message in a row that leaves the page state as it was (service jump).
  Encoder& serviceMessage(int row, std::string_view cp850);
  Encoder& dct();
  Encoder& raw(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }
  std::string take();
  void clear() { bytes_.clear(); }

 private:
  void put(std::uint8_t byte) { bytes_.push_back(static_cast<char>(byte)); }
  void putCharacter(std::uint8_t cp850);
  void putRun(std::uint8_t cp850, int count);

  std::string bytes_;
};

}  // namespace cept
