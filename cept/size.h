#pragma once
// Character sizes of the C1 set (8C–8F); shared by the page encoder and the
// screen model.

#include <cstdint>

namespace cept {

enum class Size : std::uint8_t { Normal, DoubleHeight, DoubleWidth, DoubleSize };

constexpr bool isTall(Size size) { return size == Size::DoubleHeight || size == Size::DoubleSize; }
constexpr bool isWide(Size size) { return size == Size::DoubleWidth || size == Size::DoubleSize; }

}  // namespace cept
