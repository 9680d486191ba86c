#pragma once
// CP850 text literals written readably: "Überweisung"_cp850 is UTF-8 in the
// source and the CP850 bytes "\x9A" "berweisung" in the program. The
// conversion runs at compile time; a character that CP850 lacks, or malformed
// UTF-8, does not compile.

#include <array>
#include <cstddef>
#include <string_view>

#include "cp850/cp850.h"

namespace cp850 {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
  constexpr std::string_view view() const { return {bytes, N - 1}; }
};

namespace detail {

consteval std::size_t cp850Length(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) {
    if (!cp850::decodeUtf8(utf8, pos)) throw "malformed UTF-8 in a CP850 literal";
  }
  return count;
}

template <Utf8Literal S>
consteval auto toCp850() {
  std::array<char, cp850Length(S.view()) + 1> out{};
  std::size_t i = 0;
  for (std::size_t pos = 0; pos < S.view().size();) {
    const auto byte = cp850::fromUnicode(*cp850::decodeUtf8(S.view(), pos));
    if (!byte) throw "character not in code page 850";
    out[i++] = static_cast<char>(*byte);
  }
  return out;  // NUL-terminated: the last element stays 0
}

template <Utf8Literal S>
inline constexpr auto kCp850 = toCp850<S>();

}  // namespace detail

// The CP850 bytes of a literal as a view; the bytes are NUL-terminated.
template <Utf8Literal S>
constexpr std::string_view view() {
  return {detail::kCp850<S>.data(), detail::kCp850<S>.size() - 1};
}

inline namespace literals {

// A NUL-terminated CP850 text with static storage.
template <Utf8Literal S>
constexpr const char* operator""_cp850() {
  return detail::kCp850<S>.data();
}

}  // namespace literals
}  // namespace cp850
