#pragma once
// Byte values of the CEPT control codes used by more than one layer.

#include <cstdint>

namespace cept::code {

inline constexpr std::uint8_t NUL = 0x00;
inline constexpr std::uint8_t APB = 0x08;  // cursor left
inline constexpr std::uint8_t APF = 0x09;  // cursor right
inline constexpr std::uint8_t APD = 0x0A;  // cursor down
inline constexpr std::uint8_t APU = 0x0B;  // cursor up
inline constexpr std::uint8_t CS = 0x0C;   // clear screen
inline constexpr std::uint8_t APR = 0x0D;  // cursor to column 1
inline constexpr std::uint8_t LS1 = 0x0E;  // SO
inline constexpr std::uint8_t LS0 = 0x0F;  // SI
inline constexpr std::uint8_t CON = 0x11;  // cursor on
inline constexpr std::uint8_t RPT = 0x12;  // repeat last character
inline constexpr std::uint8_t INI = 0x13;  // start key
inline constexpr std::uint8_t COF = 0x14;  // cursor off
inline constexpr std::uint8_t CAN = 0x18;  // clear to end of row
inline constexpr std::uint8_t SS2 = 0x19;
inline constexpr std::uint8_t DCT = 0x1A;  // end of a page transmission
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t TER = 0x1C;  // send key
inline constexpr std::uint8_t SS3 = 0x1D;
inline constexpr std::uint8_t APH = 0x1E;  // cursor home
inline constexpr std::uint8_t US = 0x1F;
inline constexpr std::uint8_t CSI = 0x9B;

}  // namespace cept::code
