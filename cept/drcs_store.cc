#include "cept/drcs_store.h"

namespace cept {

std::optional<DrcsFormat> drcsFormatFromCode(std::uint8_t p) {
  switch (p) {
    case 0x6: return DrcsFormat::Matrix12x12;
    case 0x7: return DrcsFormat::Matrix12x10;
    case 0xA: return DrcsFormat::Matrix6x12;
    case 0xB: return DrcsFormat::Matrix6x10;
    case 0xC: return DrcsFormat::Matrix6x5;
    case 0xF: return DrcsFormat::Matrix6x6;
    default: return std::nullopt;
  }
}

int drcsWidth(DrcsFormat format) {
  return (format == DrcsFormat::Matrix12x12 || format == DrcsFormat::Matrix12x10) ? 12 : 6;
}

int drcsHeight(DrcsFormat format) {
  switch (format) {
    case DrcsFormat::Matrix12x12:
    case DrcsFormat::Matrix6x12: return 12;
    case DrcsFormat::Matrix12x10:
    case DrcsFormat::Matrix6x10: return 10;
    case DrcsFormat::Matrix6x5: return 5;
    case DrcsFormat::Matrix6x6: return 6;
  }
  return 10;
}

int DrcsGlyph::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  const int bit = width() - 1 - x;
  int value = 0;
  for (int p = 0; p < planes && p < kMaxPlanes; ++p) {
    value = (value << 1) | ((bits[static_cast<std::size_t>(p)][static_cast<std::size_t>(y)] >> bit) & 1);
  }
  return value;
}

const DrcsGlyph* DrcsStore::glyph(std::uint8_t code) const {
  if (code < kFirstCode || code > kLastCode) return nullptr;
  const std::size_t i = code - kFirstCode;
  return defined_[i] ? &glyphs_[i] : nullptr;
}

DrcsGlyph* DrcsStore::define(std::uint8_t code, DrcsFormat format, std::uint8_t planes) {
  if (code < kFirstCode || code > kLastCode) return nullptr;
  const std::size_t i = code - kFirstCode;
  glyphs_[i] = DrcsGlyph{format, planes, {}};
  defined_[i] = true;
  return &glyphs_[i];
}

void DrcsStore::reserve(std::uint8_t code) {
  if (code < kFirstCode || code > kLastCode) return;
  const std::size_t i = code - kFirstCode;
  glyphs_[i] = DrcsGlyph{};
  defined_[i] = false;
}

bool operator==(const DrcsStore& a, const DrcsStore& b) {
  if (a.defined_ != b.defined_) return false;
  for (std::size_t i = 0; i < DrcsStore::kCount; ++i) {
    if (a.defined_[i] && a.glyphs_[i] != b.glyphs_[i]) return false;
  }
  return true;
}

}  // namespace cept
