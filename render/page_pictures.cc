#include "render/page_pictures.h"

#include <algorithm>

#include "render/png_file.h"

namespace render {
namespace {

GlyphSource& chooseGlyphs(std::unique_ptr<FontGlyphs>& fonts, BoxGlyphs& boxes, std::string& problem,
                          const std::filesystem::path& fontDir) {
  const Status status = FontGlyphs::load(fonts, fontDir);
  if (status.ok()) return *fonts;
  problem = status.message();
  return boxes;
}

}  // namespace

PagePictures::PagePictures(const std::filesystem::path& fontDir)
    : renderer_(chooseGlyphs(fonts_, boxes_, fontProblem_, fontDir)) {}

const Image& PagePictures::draw(const cept::Screen& screen, const RenderOptions& options) {
  renderer_.render(screen, options, image_);
  return image_;
}

QImage PagePictures::drawScreen(const cept::Screen& screen, const RenderOptions& options) {
  // The grid's pixels stand half again as tall as wide on the screen. They
  // are drawn at the next whole height at or above that (exact for even
  // scales) and brought to the screen's height by a smooth transform.
  RenderOptions grid = options;
  grid.scaleX = std::clamp(options.scaleX, 1, kMaxScale);
  grid.scaleY = std::min((3 * grid.scaleX + 1) / 2, kMaxScale);
  const QImage drawn = asQImage(draw(screen, grid));
  const int width = kPageWidth * grid.scaleX;
  const int height = width * 3 / 4;
  if (drawn.height() == height) return drawn.copy();
  return drawn.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Status PagePictures::save(const cept::Screen& screen, const std::filesystem::path& path, const RenderOptions& options,
                          PictureShape shape) {
  if (shape == PictureShape::RawGrid) return savePng(draw(screen, options), path);
  return savePng(drawScreen(screen, options), path);
}

}  // namespace render
