#include "render/page_renderer.h"

#include <algorithm>

#include "render/block_shapes.h"
#include "render/cell_colours.h"
#include "render/cell_letter.h"

namespace render {
namespace {

// Shapes kept at most; more only come from pages that keep changing size.
constexpr std::size_t kMaxShapes = 8192;

const Coverage& blankShape() {
  static const Coverage blank;
  return blank;
}

void fill(Image& out, int x0, int y0, int width, int height, Pixel colour) {
  for (int y = y0; y < y0 + height; ++y) {
    auto row = out.row(y).subspan(static_cast<std::size_t>(x0), static_cast<std::size_t>(width));
    std::fill(row.begin(), row.end(), colour);
  }
}

// foreground · alpha + background · (255 − alpha), divided by 255 and
// rounded, for two channels at a time in the 16-bit lanes of one word:
// red and blue, then green (alpha stays opaque).
Pixel mix(Pixel foreground, Pixel background, unsigned alpha) {
  const auto blend = [alpha](Pixel f, Pixel b) {
    const Pixel lanes = f * alpha + b * (255 - alpha) + 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  const Pixel redBlue = blend(foreground & 0x00FF00FFu, background & 0x00FF00FFu);
  const Pixel green = blend((foreground >> 8) & 0xFFu, (background >> 8) & 0xFFu);
  return 0xFF000000u | redBlue | (green << 8);
}

int clampScale(int scale) { return std::clamp(scale, 1, kMaxScale); }

bool isText(const cept::Cell& cell) {
  using cept::CharacterSet;
  return !cell.serialAttribute && cell.glyph.set != CharacterSet::Mosaic;
}

}  // namespace

Image PageRenderer::render(const cept::Screen& screen, const RenderOptions& options) {
  Image out;
  render(screen, options, out);
  return out;
}

void PageRenderer::render(const cept::Screen& screen, const RenderOptions& requested, Image& out) {
  RenderOptions options = requested;
  options.scaleX = clampScale(options.scaleX);
  options.scaleY = clampScale(options.scaleY);
  out.resize(kPageWidth * options.scaleX, kPageHeight * options.scaleY);
  const int rows = screen.rowCount();
  const int cellWidth = kCellWidth * options.scaleX;
  const int cellHeight = kPageHeight / rows * options.scaleY;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < cept::kColumns; ++column) {
      drawCell(screen, row, column, column * cellWidth, row * cellHeight, cellWidth, cellHeight, options, out);
    }
  }
  const cept::Cursor& cursor = screen.cursor();
  if (options.cursor && cursor.visible && cursor.row >= 0 && cursor.row < rows && cursor.column >= 0 &&
      cursor.column < cept::kColumns) {
    const int x0 = cursor.column * cellWidth;
    const int y0 = cursor.row * cellHeight;
    for (int y = y0; y < y0 + cellHeight; ++y) {
      for (int x = x0; x < x0 + cellWidth; ++x) out.setPixel(x, y, out.pixel(x, y) ^ 0x00FFFFFFu);
    }
  }
}

void PageRenderer::drawCell(const cept::Screen& screen, int row, int column, int x0, int y0, int cellWidth,
                            int cellHeight, const RenderOptions& options, Image& out) {
  const cept::Cell& cell = screen.cell(row, column);
  const CellColours colours = cellColours(screen, row, column, options);
  const bool tall = cept::isTall(cell.size);
  const bool wide = cept::isWide(cell.size);
  const Box box{cellWidth * (wide ? 2 : 1), cellHeight * (tall ? 2 : 1), wide && cell.rightHalf ? cellWidth : 0,
                tall && !cell.upperHalf ? cellHeight : 0};
  if (!colours.glyphShown || cell.glyph.blank()) {
    fill(out, x0, y0, cellWidth, cellHeight, colours.background);
  } else if (cell.glyph.set == cept::CharacterSet::Drcs) {
    drawDrcs(screen, cell, box, x0, y0, cellWidth, cellHeight, colours.foreground, colours.background, out);
  } else {
    const Coverage& coverage = shape(cell.glyph, cell.style.lined, box.width, box.height);
    if (coverage.blank) {
      fill(out, x0, y0, cellWidth, cellHeight, colours.background);
    } else {
      for (int y = 0; y < cellHeight; ++y) {
        const std::uint8_t* alpha = &coverage.alpha[static_cast<std::size_t>((box.offsetY + y) * box.width + box.offsetX)];
        Pixel* pixel = &out.row(y0 + y)[static_cast<std::size_t>(x0)];
        for (int x = 0; x < cellWidth; ++x) {
          const unsigned a = alpha[x];
          pixel[x] = a == 0 ? colours.background : a == 255 ? colours.foreground : mix(colours.foreground, colours.background, a);
        }
      }
    }
  }
  // Underlined text: the lowest logical pixel row of the glyph box.
  if (cell.style.lined && colours.glyphShown && isText(cell)) {
    const int thickness = std::max(1, cellHeight / (kPageHeight / screen.rowCount()));
    const int top = box.height - thickness - box.offsetY;
    if (top >= 0 && top < cellHeight) fill(out, x0, y0 + top, cellWidth, thickness, colours.foreground);
  }
}

void PageRenderer::drawDrcs(const cept::Screen& screen, const cept::Cell& cell, const Box& box, int x0, int y0,
                            int cellWidth, int cellHeight, Pixel foreground, Pixel background, Image& out) {
  const cept::DrcsGlyph* glyph = screen.drcs().glyph(cell.glyph.code);
  if (glyph == nullptr) {
    fill(out, x0, y0, cellWidth, cellHeight, background);
    return;
  }
  // The colours of the glyph's pixel values: two-colour glyphs use the
  // cell's, four-colour ones the DRCS colour map, sixteen-colour ones the
  // redefinable tables.
  const cept::Palette& palette = screen.palette();
  Pixel colours[16];
  for (int value = 0; value < 16; ++value) {
    int number = 0;
    if (glyph->planes == 1) {
      colours[value] = value == 0 ? background : foreground;
      continue;
    }
    number = glyph->planes == 2 ? palette.drcsColour(value) : cept::Palette::kFirstRedefinable + value;
    colours[value] = cept::Palette::transparent(number) ? background : pixelOf(palette.colour(number));
  }
  const int width = glyph->width();
  const int height = glyph->height();
  // The glyph column of each picture column: the bit to test in a row.
  int shift[kCellWidth * kMaxScale];
  for (int x = 0; x < cellWidth; ++x) shift[x] = width - 1 - (box.offsetX + x) * width / box.width;
  for (int y = 0; y < cellHeight; ++y) {
    const auto gy = static_cast<std::size_t>((box.offsetY + y) * height / box.height);
    Pixel* pixel = &out.row(y0 + y)[static_cast<std::size_t>(x0)];
    if (glyph->planes == 1) {
      const unsigned bits = glyph->bits[0][gy];
      for (int x = 0; x < cellWidth; ++x) pixel[x] = colours[(bits >> shift[x]) & 1];
      continue;
    }
    const std::size_t planes = std::min<std::size_t>(glyph->planes, cept::DrcsGlyph::kMaxPlanes);
    for (int x = 0; x < cellWidth; ++x) {
      unsigned value = 0;
      for (std::size_t plane = 0; plane < planes; ++plane) value = (value << 1) | ((glyph->bits[plane][gy] >> shift[x]) & 1);
      pixel[x] = colours[value & 15];
    }
  }
}

const Coverage& PageRenderer::shape(const cept::Glyph& glyph, bool separated, int width, int height) {
  using cept::CharacterSet;
  const bool mosaic = glyph.set == CharacterSet::Mosaic;
  const std::uint64_t key = static_cast<std::uint64_t>(glyph.set) | (static_cast<std::uint64_t>(glyph.code) << 3) |
                            (static_cast<std::uint64_t>(glyph.diacritic) << 10) |
                            (static_cast<std::uint64_t>(mosaic && separated) << 18) |
                            (static_cast<std::uint64_t>(width) << 19) | (static_cast<std::uint64_t>(height) << 35);
  if (const auto it = shapes_.find(key); it != shapes_.end()) return it->second;
  Coverage coverage(width, height);
  switch (glyph.set) {
    case CharacterSet::Mosaic: drawMosaic(glyph.code, separated, coverage); break;
    case CharacterSet::Third: drawThirdSet(glyph.code, coverage); break;
    case CharacterSet::Primary:
    case CharacterSet::Supplementary:
    case CharacterSet::Composed:
      if (const auto letter = letterOf(glyph)) {
        glyphs_.draw(*letter, coverage);
        coverage.settle();
      }
      break;
    default: return blankShape();
  }
  if (shapes_.size() >= kMaxShapes) shapes_.clear();
  return shapes_.emplace(key, std::move(coverage)).first->second;
}

}  // namespace render
