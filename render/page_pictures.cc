#include "render/page_pictures.h"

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

Status PagePictures::save(const cept::Screen& screen, const std::filesystem::path& path, const RenderOptions& options) {
  return savePng(draw(screen, options), path);
}

}  // namespace render
