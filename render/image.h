#pragma once
// A picture in memory: width × height pixels, 8-bit red, green, blue and
// alpha in that byte order, rows top to bottom. What the page renderer draws
// into; the Qt part wraps it for PNG files and windows without a copy.

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "cept/palette.h"

namespace render {

// One pixel as it lies in memory (R, G, B, A bytes) read as a word.
using Pixel = std::uint32_t;
static_assert(std::endian::native == std::endian::little);

constexpr Pixel pixelOf(cept::Rgb rgb) {
  return static_cast<Pixel>(rgb.red) | (static_cast<Pixel>(rgb.green) << 8) | (static_cast<Pixel>(rgb.blue) << 16) |
         0xFF000000u;
}
constexpr cept::Rgb rgbOf(Pixel pixel) {
  return cept::Rgb{static_cast<std::uint8_t>(pixel & 0xFF), static_cast<std::uint8_t>((pixel >> 8) & 0xFF),
                   static_cast<std::uint8_t>((pixel >> 16) & 0xFF)};
}

class Image {
 public:
  Image() = default;
  Image(int width, int height) { resize(width, height); }

  // A picture of the new size, all black; the same size keeps the pixels.
  void resize(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }

  Pixel pixel(int x, int y) const { return pixels_[index(x, y)]; }
  void setPixel(int x, int y, Pixel p) { pixels_[index(x, y)] = p; }
  std::span<Pixel> row(int y) { return std::span<Pixel>(&pixels_[index(0, y)], static_cast<std::size_t>(width_)); }
  std::span<const Pixel> row(int y) const {
    return std::span<const Pixel>(&pixels_[index(0, y)], static_cast<std::size_t>(width_));
  }
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
  int bytesPerLine() const { return width_ * 4; }

  friend bool operator==(const Image&, const Image&) = default;

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x); }

  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

}  // namespace render
