#include "render/image.h"

namespace render {

void Image::resize(int width, int height) {
  if (width < 0 || height < 0) width = height = 0;
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pixelOf(cept::Rgb{}));
}

}  // namespace render
