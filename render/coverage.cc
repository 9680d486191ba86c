#include "render/coverage.h"

#include <algorithm>

namespace render {

void Coverage::settle() {
  blank = std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 0; });
}

}  // namespace render
