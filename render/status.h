#pragma once
// The result of the renderer's operations that touch the outside world
// (fonts, files). Drawing itself cannot fail.

#include <cstdint>

#include "status/status.h"

namespace render {

enum class StatusCode : std::uint8_t {
  Ok = 0,
  FontMissing = 1,  // a font file could not be loaded
  WriteFailed = 2,  // a picture file could not be written
  BadArgument = 3,  // e.g. an empty file name
};

using Status = kvt::Status<StatusCode>;

}  // namespace render
