#pragma once
// The shape of a saved page picture.

#include <cstdint>

namespace render {

// The 4:3 of a videotex screen (480 × 360 pixels per scale), or the
// renderer's grid of logical pixels (480 × 240 per scale), whose pixels are
// square and so letters look wide.
enum class PictureShape : std::uint8_t { Screen, RawGrid };

}  // namespace render
