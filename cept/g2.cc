#include "cept/g2.h"

#include <array>

namespace cept::g2 {
namespace {

struct Composed {
  std::uint8_t diacritic;
  char base;
  std::uint8_t cp850;
};

// Letters with diacritics that code page 850 holds.
constexpr Composed kComposed[] = {
    {0x48, 'a', 0x84}, {0x48, 'o', 0x94}, {0x48, 'u', 0x81}, {0x48, 'A', 0x8E}, {0x48, 'O', 0x99},
    {0x48, 'U', 0x9A}, {0x48, 'e', 0x89}, {0x48, 'i', 0x8B}, {0x48, 'y', 0x98}, {0x48, 'E', 0xD3},
    {0x48, 'I', 0xD8}, {0x41, 'a', 0x85}, {0x41, 'e', 0x8A}, {0x41, 'i', 0x8D}, {0x41, 'o', 0x95},
    {0x41, 'u', 0x97}, {0x41, 'A', 0xB7}, {0x41, 'E', 0xD4}, {0x41, 'I', 0xDE}, {0x41, 'O', 0xE3},
    {0x41, 'U', 0xEB}, {0x42, 'a', 0xA0}, {0x42, 'e', 0x82}, {0x42, 'i', 0xA1}, {0x42, 'o', 0xA2},
    {0x42, 'u', 0xA3}, {0x42, 'y', 0xEC}, {0x42, 'A', 0xB5}, {0x42, 'E', 0x90}, {0x42, 'I', 0xD6},
    {0x42, 'O', 0xE0}, {0x42, 'U', 0xE9}, {0x42, 'Y', 0xED}, {0x43, 'a', 0x83}, {0x43, 'e', 0x88},
    {0x43, 'i', 0x8C}, {0x43, 'o', 0x93}, {0x43, 'u', 0x96}, {0x43, 'A', 0xB6}, {0x43, 'E', 0xD2},
    {0x43, 'I', 0xD7}, {0x43, 'O', 0xE2}, {0x43, 'U', 0xEA}, {0x44, 'a', 0xC6}, {0x44, 'o', 0xE4},
    {0x44, 'n', 0xA4}, {0x44, 'A', 0xC7}, {0x44, 'O', 0xE5}, {0x44, 'N', 0xA5}, {0x4A, 'a', 0x86},
    {0x4A, 'A', 0x8F}, {0x4B, 'c', 0x87}, {0x4B, 'C', 0x80},
};

// G2 symbols 20–3F and 50–7F: Unicode, and the CP850 byte (0x20 = none).
struct Symbol {
  char32_t unicode;
  std::uint8_t cp850;
};

constexpr std::array<Symbol, 32> kRow23 = {{
    {U' ', 0x20},      {U'\u00A1', 0xAD}, {U'\u00A2', 0xBD}, {U'\u00A3', 0x9C},
    {U'$', 0x24},      {U'\u00A5', 0xBE}, {U'#', 0x23},      {U'\u00A7', 0xF5},
    {U'\u00A4', 0xCF}, {U'\u2018', 0x27}, {U'\u201C', 0x22}, {U'\u00AB', 0xAE},
    {U'\u2190', 0x20}, {U'\u2191', 0x20}, {U'\u2192', 0x20}, {U'\u2193', 0x20},
    {U'\u00B0', 0xF8}, {U'\u00B1', 0xF1}, {U'\u00B2', 0xFD}, {U'\u00B3', 0xFC},
    {U'\u00D7', 0x9E}, {U'\u00B5', 0xE6}, {U'\u00B6', 0xF4}, {U'\u00B7', 0xFA},
    {U'\u00F7', 0xF6}, {U'\u2019', 0x27}, {U'\u201D', 0x22}, {U'\u00BB', 0xAF},
    {U'\u00BC', 0xAC}, {U'\u00BD', 0xAB}, {U'\u00BE', 0xF3}, {U'\u00BF', 0xA8},
}};

constexpr std::array<Symbol, 48> kRow57 = {{
    {U'\u2015', 0xC4}, {U'\u00B9', 0xFB}, {U'\u00AE', 0xA9}, {U'\u00A9', 0xB8},
    {U'\u2122', 0x20}, {U'\u266A', 0x20}, {U' ', 0x20},      {U' ', 0x20},
    {U' ', 0x20},      {U' ', 0x20},      {U' ', 0x20},      {U' ', 0x20},
    {U'\u215B', 0x20}, {U'\u215C', 0x20}, {U'\u215D', 0x20}, {U'\u215E', 0x20},
    {U'\u03A9', 0x20}, {U'\u00C6', 0x92}, {U'\u0110', 0xD1}, {U'\u00AA', 0xA6},
    {U'\u0126', 'H'},  {U' ', 0x20},      {U'\u0132', 'I'},  {U'\u013F', 'L'},
    {U'\u0141', 'L'},  {U'\u00D8', 0x9D}, {U'\u0152', 'O'},  {U'\u00BA', 0xA7},
    {U'\u00DE', 0xE8}, {U'\u0166', 'T'},  {U'\u014A', 'N'},  {U'\u0149', 'n'},
    {U'\u0138', 'k'},  {U'\u00E6', 0x91}, {U'\u0111', 'd'},  {U'\u00F0', 0xD0},
    {U'\u0127', 'h'},  {U'\u0131', 0xD5}, {U'\u0133', 'i'},  {U'\u0140', 'l'},
    {U'\u0142', 'l'},  {U'\u00F8', 0x9B}, {U'\u0153', 'o'},  {U'\u00DF', 0xE1},
    {U'\u00FE', 0xE7}, {U'\u0167', 't'},  {U'\u014B', 'n'},  {U' ', 0x20},
}};

const Symbol* symbol(std::uint8_t code) {
  code &= 0x7F;
  if (code >= 0x20 && code <= 0x3F) return &kRow23[code - 0x20];
  if (code >= 0x50 && code <= 0x7F) return &kRow57[code - 0x50];
  return nullptr;
}

// Symbols whose CP850 byte is unique to them, so that a CP850 byte can go back
// to one G2 code. 0x23, 0x24, 0x27, 0x22 and base letters are excluded: they
// are primary-set characters or ambiguous.
bool reversible(std::uint8_t cp850) { return cp850 >= 0x80; }

}  // namespace

std::uint8_t symbolToCp850(std::uint8_t code) {
  const Symbol* s = symbol(code);
  return s ? s->cp850 : 0x20;
}

char32_t symbolToUnicode(std::uint8_t code) {
  const Symbol* s = symbol(code);
  return s ? s->unicode : U' ';
}

char32_t diacriticToCombining(std::uint8_t diacritic) {
  switch (diacritic) {
    case 0x41: return U'\u0300';
    case 0x42: return U'\u0301';
    case 0x43: return U'\u0302';
    case 0x44: return U'\u0303';
    case 0x45: return U'\u0304';
    case 0x46: return U'\u0306';
    case 0x47: return U'\u0307';
    case 0x48:
    case 0x49: return U'\u0308';
    case 0x4A: return U'\u030A';
    case 0x4B: return U'\u0327';
    case 0x4D: return U'\u030B';
    case 0x4E: return U'\u0328';
    case 0x4F: return U'\u030C';
    default: return 0;
  }
}

std::uint8_t composeToCp850(std::uint8_t diacritic, std::uint8_t base) {
  if (diacritic == 0x49) diacritic = kUmlaut;
  for (const Composed& c : kComposed) {
    if (c.diacritic == diacritic && static_cast<std::uint8_t>(c.base) == base) return c.cp850;
  }
  return base;
}

std::optional<Supplementary> fromCp850(std::uint8_t byte) {
  if (byte < 0x80) return std::nullopt;
  for (const Composed& c : kComposed) {
    if (c.cp850 == byte) return Supplementary{c.diacritic, static_cast<std::uint8_t>(c.base)};
  }
  for (std::uint8_t code = 0x20; code < 0x80; ++code) {
    if (isDiacritic(code)) continue;
    if (reversible(byte) && symbolToCp850(code) == byte) return Supplementary{code, 0};
  }
  return std::nullopt;
}

char32_t spacingAccent(std::uint8_t diacritic) {
  switch (diacritic) {
    case 0x40: return U'\u0385';
    case 0x41: return U'`';
    case 0x42: return U'\u00B4';
    case 0x43: return U'^';
    case 0x44: return U'~';
    case 0x45: return U'\u00AF';
    case 0x46: return U'\u02D8';
    case 0x47: return U'\u02D9';
    case 0x48:
    case 0x49: return U'\u00A8';
    case 0x4A: return U'\u02DA';
    case 0x4B: return U'\u00B8';
    case 0x4D: return U'\u02DD';
    case 0x4E: return U'\u02DB';
    case 0x4F: return U'\u02C7';
    default: return U' ';
  }
}

}  // namespace cept::g2
