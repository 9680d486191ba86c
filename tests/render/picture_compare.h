#pragma once
// Comparing pictures with golden files: small differences per pixel (font
// smoothing) are allowed; a failing comparison leaves the actual picture and
// a difference picture in the build tree for a person to look at.

#include <QImage>

#include <filesystem>
#include <string>

#include "render/image.h"

namespace render::testing {

struct Comparison {
  bool same = false;
  std::string report;  // what differs, and where the pictures were written
};

// Every channel of every pixel within `tolerance`, apart from at most
// `strayPixels` pixels.
Comparison compareWithGolden(const Image& actual, const std::filesystem::path& golden, const std::string& name,
                             int tolerance = 32, int strayPixels = 60);

// Where failing comparisons put their pictures.
std::filesystem::path actualPictureDir();

}  // namespace render::testing
