#pragma once
// Helpers shared by the renderer's tests: pages from bytes, fixtures, and
// looking at the pixels of one cell.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cept/receiver.h"
#include "render/glyph_source.h"
#include "render/image.h"
#include "render/render_options.h"
#include "tests/cept/cept_test_support.h"

namespace render::testing {

using cept::testing::dataDir;
using cept::testing::fixtureDir;
using cept::testing::hex;
using cept::testing::readFile;

inline std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixtureDir())) {
    if (entry.path().extension() == ".cept") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Fills the top left quarter of every glyph box of a visible letter: shows
// which part of an enlarged glyph a cell draws.
class CornerGlyphs final : public GlyphSource {
 public:
  void draw(const Letter& letter, Coverage& out) override {
    if (letter.base == U' ') return;
    for (int y = 0; y < out.height / 2; ++y) {
      for (int x = 0; x < out.width / 2; ++x) out.at(x, y) = 255;
    }
  }
};

// Pixel (dx, dy) of the cell at 0-based (row, column) of a 24-row page.
inline cept::Rgb cellPixel(const Image& image, int row, int column, int dx, int dy, const RenderOptions& options = {}) {
  const int cellHeight = kPageHeight / cept::kRows * options.scaleY;
  return rgbOf(image.pixel(column * kCellWidth * options.scaleX + dx, row * cellHeight + dy));
}

inline constexpr cept::Rgb kBlackRgb{0, 0, 0};
inline constexpr cept::Rgb kWhiteRgb{255, 255, 255};
inline constexpr cept::Rgb kRedRgb{255, 0, 0};
inline constexpr cept::Rgb kBlueRgb{0, 0, 255};
inline constexpr cept::Rgb kYellowRgb{255, 255, 0};

}  // namespace render::testing
