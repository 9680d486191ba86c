#include "cept/encoder.h"

#include <algorithm>
#include <utility>

#include "cept/codes.h"
#include "cept/g2.h"

namespace cept {

Encoder& Encoder::beginPage() {
  put(code::COF);
  raw("\x1f\x2f\x44");  // limited reset, parallel mode
  put(code::CS);
  raw("\x1f\x2d");  // 40x24, wrap-around on
  return *this;
}

Encoder& Encoder::endPage() {
  moveTo(24, 1);
  return cursorOn();
}

Encoder& Encoder::cursorOn() { put(code::CON); return *this; }
Encoder& Encoder::cursorOff() { put(code::COF); return *this; }
Encoder& Encoder::clearScreen() { put(code::CS); return *this; }
Encoder& Encoder::home() { put(code::APH); return *this; }
Encoder& Encoder::clearToEndOfRow() { put(code::CAN); return *this; }
Encoder& Encoder::parallelMode() { raw("\x1b\x22\x41"); return *this; }
Encoder& Encoder::dct() { put(code::DCT); return *this; }

Encoder& Encoder::moveTo(int row, int column) {
  put(code::US);
  put(static_cast<std::uint8_t>(0x40 + std::clamp(row, 1, 24)));
  put(static_cast<std::uint8_t>(0x40 + std::clamp(column, 1, 40)));
  return *this;
}

Encoder& Encoder::foreground(Colour colour) {
  put(static_cast<std::uint8_t>(0x80 + static_cast<int>(colour)));
  return *this;
}

Encoder& Encoder::background(Colour colour) {
  put(static_cast<std::uint8_t>(0x90 + static_cast<int>(colour)));
  return *this;
}

Encoder& Encoder::size(Size size) {
  put(static_cast<std::uint8_t>(0x8C + static_cast<int>(size)));
  return *this;
}

Encoder& Encoder::text(std::string_view cp850) {
  for (std::size_t i = 0; i < cp850.size();) {
    std::size_t run = 1;
    while (i + run < cp850.size() && cp850[i + run] == cp850[i]) ++run;
    putRun(static_cast<std::uint8_t>(cp850[i]), static_cast<int>(run));
    i += run;
  }
  return *this;
}

Encoder& Encoder::repeat(char cp850, int count) {
  if (count > 0) putRun(static_cast<std::uint8_t>(cp850), count);
  return *this;
}

Encoder& Encoder::serviceMessage(int row, std::string_view cp850) {
  raw("\x1f\x2f\x40");
  put(static_cast<std::uint8_t>(0x40 + std::clamp(row, 1, 24)));
  put(code::CAN);
  text(cp850);
  raw("\x1f\x2f\x4f");
  return *this;
}

Encoder& Encoder::raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

std::string Encoder::take() { return std::exchange(bytes_, {}); }

void Encoder::putCharacter(std::uint8_t cp850) {
  if (cp850 == '$') {  // the primary set shows the currency sign there
    put(code::SS2);
    put(0x24);
  } else if (cp850 >= 0x20 && cp850 < 0x7F) {
    put(cp850);
  } else if (const auto supplementary = g2::fromCp850(cp850)) {
    put(code::SS2);
    put(supplementary->code);
    if (supplementary->base != 0) put(supplementary->base);
  } else {
    put('?');
  }
}

void Encoder::putRun(std::uint8_t cp850, int count) {
  putCharacter(cp850);
  int left = count - 1;
  // RPT pays from four characters on; one RPT adds at most 63 copies.
  while (left >= 3) {
    const int copies = std::min(left, 63);
    put(code::RPT);
    put(static_cast<std::uint8_t>(0x40 + copies));
    left -= copies;
  }
  for (; left > 0; --left) putCharacter(cp850);
}

}  // namespace cept
