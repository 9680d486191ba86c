#pragma once
// Byte checks shared by the INI reader and the value rules.

#include <algorithm>
#include <string_view>

namespace settings {

// Control bytes (below 0x20, and DEL) cannot stand in a one-line INI value.
inline bool containsControlByte(std::string_view text, bool allowTab = false) {
  return std::any_of(text.begin(), text.end(), [allowTab](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !(allowTab && byte == '\t')) || byte == 0x7F;
  });
}

}  // namespace settings
