#pragma once
// Pages as pictures with real letters: the page renderer over the DejaVu
// fonts. Where the fonts cannot be loaded, letters are drawn as boxes and
// fontProblem() says why. Needs a Qt GUI application object (see
// gui_application.h).

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cept/screen.h"
#include "render/font_glyphs.h"
#include "render/image.h"
#include "render/page_renderer.h"
#include "render/picture_shape.h"
#include "render/status.h"

namespace render {

class PagePictures {
 public:
  explicit PagePictures(const std::filesystem::path& fontDir = FontGlyphs::defaultFontDir());

  // Empty when the fonts were loaded.
  const std::string& fontProblem() const { return fontProblem_; }

  // The page drawn into a picture kept here; valid until the next call.
  const Image& draw(const cept::Screen& screen, const RenderOptions& options);
  // The page in the screen's 4:3 shape, options.scaleX × 480 pixels wide
  // (options.scaleY is not used).
  QImage drawScreen(const cept::Screen& screen, const RenderOptions& options);
  Status save(const cept::Screen& screen, const std::filesystem::path& path, const RenderOptions& options = {},
              PictureShape shape = PictureShape::Screen);

 private:
  std::unique_ptr<FontGlyphs> fonts_;
  BoxGlyphs boxes_;
  std::string fontProblem_;
  PageRenderer renderer_;
  Image image_;
};

}  // namespace render
