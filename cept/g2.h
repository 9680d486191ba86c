#pragma once
// The supplementary set (G2): its symbols, its non-spacing diacritics and how
// composed letters map to code page 850 and back. Shared by the text export,
// the page encoder and the key codes, so that all three agree.

#include <cstdint>
#include <optional>
#include <utility>

namespace cept::g2 {

inline constexpr std::uint8_t kUmlaut = 0x48;
inline constexpr std::uint8_t kEszett = 0x7B;

// True for the non-spacing diacritics 40–4F (4C is unused and is not one).
constexpr bool isDiacritic(std::uint8_t code) { return code >= 0x40 && code <= 0x4F && code != 0x4C; }

// CP850 byte of a G2 symbol (codes 20–7F that are not diacritics); 0x20 when
// CP850 has no form. Letters without a CP850 form give their base letter.
std::uint8_t symbolToCp850(std::uint8_t code);

// Unicode of a G2 symbol; U+0020 for unused positions.
char32_t symbolToUnicode(std::uint8_t code);

// Unicode combining mark of a diacritic (0 for the lone mark 40).
char32_t diacriticToCombining(std::uint8_t diacritic);

// Spacing form of a diacritic, for an accent drawn alone; U+0020 for none.
char32_t spacingAccent(std::uint8_t diacritic);

// CP850 byte of diacritic + base letter. With no composed CP850 letter, the
// base letter alone (a composed letter always exports as a letter).
std::uint8_t composeToCp850(std::uint8_t diacritic, std::uint8_t base);

// The CEPT form of a CP850 byte >= 0x80: a G2 code alone (e.g. ß → 7B), or
// diacritic + base letter (ä → 48 'a'). nullopt when CEPT cannot carry it.
struct Supplementary {
  std::uint8_t code;  // G2 code: a symbol, or a diacritic when base != 0
  std::uint8_t base;  // primary-set base letter, 0 for a symbol
};
std::optional<Supplementary> fromCp850(std::uint8_t byte);

}  // namespace cept::g2
