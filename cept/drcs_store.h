#pragma once
// Downloaded glyphs (DRCS) for the codes 21–7E. Each code keeps the bitmap
// it was defined with and that definition's format; memory is fixed.

#include <array>
#include <cstdint>
#include <optional>

namespace cept {

// The glyph matrix named by the header byte 4p of a definition.
enum class DrcsFormat : std::uint8_t {
  Matrix12x12 = 0x6,
  Matrix12x10 = 0x7,
  Matrix6x12 = 0xA,
  Matrix6x10 = 0xB,
  Matrix6x5 = 0xC,
  Matrix6x6 = 0xF,
};

std::optional<DrcsFormat> drcsFormatFromCode(std::uint8_t p);
int drcsWidth(DrcsFormat format);
int drcsHeight(DrcsFormat format);

struct DrcsGlyph {
  static constexpr int kMaxRows = 12;
  static constexpr int kMaxPlanes = 4;

  DrcsFormat format = DrcsFormat::Matrix12x10;
  std::uint8_t planes = 1;  // 1, 2 or 4 bit planes: 2, 4 or 16 colours
  // planes[p][y]: bit (width-1-x) is pixel x; plane 0 is the most significant.
  std::array<std::array<std::uint16_t, kMaxRows>, kMaxPlanes> bits{};

  int width() const { return drcsWidth(format); }
  int height() const { return drcsHeight(format); }
  // Colour of a pixel as a plane value 0 … 2^planes − 1.
  int pixel(int x, int y) const;

  friend bool operator==(const DrcsGlyph&, const DrcsGlyph&) = default;
};

class DrcsStore {
 public:
  static constexpr std::uint8_t kFirstCode = 0x21;
  static constexpr std::uint8_t kLastCode = 0x7E;

  // nullptr for an undefined code or one outside 21–7E.
  const DrcsGlyph* glyph(std::uint8_t code) const;
  // Starts a new, empty glyph at code; nullptr for a code outside 21–7E.
  DrcsGlyph* define(std::uint8_t code, DrcsFormat format, std::uint8_t planes);
  // Marks a code as used by the glyph before it (high-resolution colour glyphs
  // take two codes); the code then draws blank.
  void reserve(std::uint8_t code);
  void clear() { defined_.fill(false); }

  // Equal when the same codes are defined with the same glyphs.
  friend bool operator==(const DrcsStore& a, const DrcsStore& b);

 private:
  static constexpr std::size_t kCount = kLastCode - kFirstCode + 1;
  std::array<DrcsGlyph, kCount> glyphs_{};
  std::array<bool, kCount> defined_{};
};

}  // namespace cept
