#pragma once
// The attributes characters are drawn with: the pen of parallel mode, and
// what serial attribute cells put in force along a row.

#include <type_traits>

#include "cept/cell.h"

namespace cept {

struct Attributes {
  Style style;
  Size size = Size::Normal;
  bool mosaic = false;  // serial L-set: GL shows sextants
  bool hold = false;    // serial attribute cells repeat the last mosaic

  friend constexpr bool operator==(const Attributes&, const Attributes&) = default;
};

static_assert(std::is_trivially_copyable_v<Attributes> && std::is_standard_layout_v<Attributes>);

}  // namespace cept
