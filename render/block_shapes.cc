#include "render/block_shapes.h"

#include <algorithm>
#include <array>

#include "render/outline.h"

namespace render {
namespace {

// Sextant blocks lit by a mosaic code: bits 0–4 and bit 6 of the code.
unsigned sextantBits(std::uint8_t code) {
  if (code == 0x5F) return 0x3F;
  return (code & 0x1Fu) | ((code & 0x40u) ? 0x20u : 0u);
}

// Sextant boundaries: two columns, three rows as even as the box allows
// (3, 4, 3 pixels in a 10-pixel cell).
void drawSextants(unsigned blocks, bool separated, Coverage& out) {
  const int xs[3] = {0, out.width / 2, out.width};
  const int ys[4] = {0, (out.height + 1) / 3, out.height - (out.height + 1) / 3, out.height};
  // Separated blocks leave a gap on their left and at their bottom.
  const int gapX = separated ? std::max(1, out.width / 6) : 0;
  const int gapY = separated ? std::max(1, out.height / 10) : 0;
  for (int by = 0; by < 3; ++by) {
    for (int bx = 0; bx < 2; ++bx) {
      if (!(blocks & (1u << (by * 2 + bx)))) continue;
      const int x1 = xs[bx + 1];
      const int y1 = ys[by + 1] - gapY;
      for (int y = ys[by]; y < y1; ++y) {
        for (int x = xs[bx] + gapX; x < x1; ++x) out.at(x, y) = 255;
      }
    }
  }
  out.settle();
}

void fillUniform(std::uint8_t value, Coverage& out) {
  std::fill(out.alpha.begin(), out.alpha.end(), value);
  out.settle();
}

constexpr Point kUpperLeft{0, 0}, kUpperCentre{0.5, 0}, kUpperRight{1, 0};
constexpr Point kUpperMiddleLeft{0, 1.0 / 3}, kUpperMiddleRight{1, 1.0 / 3};
constexpr Point kLowerMiddleLeft{0, 2.0 / 3}, kLowerMiddleRight{1, 2.0 / 3};
constexpr Point kLowerLeft{0, 1}, kLowerCentre{0.5, 1}, kLowerRight{1, 1};
constexpr Point kCentre{0.5, 0.5};

// The smooth-mosaic wedges of the mosaic set, positions 40–4D and 50–5D:
// the part of the cell beside a diagonal between sextant corners, and four
// cells with a quarter triangle cut out.
Outline wedge(int index) {
  struct Cut {
    Point a, b, corner;
  };
  static constexpr std::array<Cut, 12> kLeftEdge = {{
      {kLowerMiddleLeft, kLowerCentre, kLowerLeft},
      {kLowerMiddleLeft, kLowerRight, kLowerLeft},
      {kUpperMiddleLeft, kLowerCentre, kLowerLeft},
      {kUpperMiddleLeft, kLowerRight, kLowerLeft},
      {kUpperLeft, kLowerCentre, kLowerLeft},
      {kUpperLeft, kLowerRight, kLowerLeft},
      {kUpperMiddleLeft, kUpperCentre, kLowerRight},
      {kUpperMiddleLeft, kUpperRight, kLowerRight},
      {kLowerMiddleLeft, kUpperCentre, kLowerRight},
      {kLowerMiddleLeft, kUpperRight, kLowerRight},
      {kLowerLeft, kUpperCentre, kLowerRight},
      {kLowerMiddleLeft, kUpperMiddleRight, kLowerRight},
  }};
  static constexpr std::array<Cut, 12> kRightEdge = {{
      {kLowerCentre, kLowerMiddleRight, kLowerRight},
      {kLowerLeft, kLowerMiddleRight, kLowerRight},
      {kLowerCentre, kUpperMiddleRight, kLowerRight},
      {kLowerLeft, kUpperMiddleRight, kLowerRight},
      {kLowerCentre, kUpperRight, kLowerRight},
      {kLowerLeft, kUpperRight, kLowerRight},
      {kUpperCentre, kUpperMiddleRight, kLowerLeft},
      {kUpperLeft, kUpperMiddleRight, kLowerLeft},
      {kUpperCentre, kLowerMiddleRight, kLowerLeft},
      {kUpperLeft, kLowerMiddleRight, kLowerLeft},
      {kUpperCentre, kLowerRight, kLowerLeft},
      {kUpperMiddleLeft, kLowerMiddleRight, kLowerLeft},
  }};
  Outline shape;
  const int row = index / 16;
  const int column = index % 16;
  if (column < 12) {
    const Cut& cut = (row == 0 ? kLeftEdge : kRightEdge)[static_cast<std::size_t>(column)];
    return shape.halfPlane(cut.a, cut.b, cut.corner);
  }
  // 4C, 4D, 5C, 5D: the cell without its left, upper, right or lower quarter.
  switch (row * 2 + (column - 12)) {
    case 0: shape.polygon({kUpperLeft, kCentre, kLowerLeft}); break;
    case 1: shape.polygon({kUpperLeft, kUpperRight, kCentre}); break;
    case 2: shape.polygon({kUpperRight, kLowerRight, kCentre}); break;
    default: shape.polygon({kLowerLeft, kCentre, kLowerRight}); break;
  }
  return shape.invert();
}

bool isWedge(std::uint8_t offset) { return (offset & 0x0F) <= 0x0D && offset < 0x20; }

// Line widths: two logical pixels across a 12 × 10 cell either way.
constexpr double kHalfX = 1.0 / 12;
constexpr double kHalfY = 1.0 / 10;

Outline& horizontal(Outline& o, double x0, double x1, double y = 0.5) { return o.rect(x0, y - kHalfY, x1, y + kHalfY); }
Outline& vertical(Outline& o, double y0, double y1, double x = 0.5) { return o.rect(x - kHalfX, y0, x + kHalfX, y1); }
// Half lines reach the middle of the crossing line so that pieces join.
constexpr double kToCentreX = 0.5 + kHalfX;
constexpr double kFromCentreX = 0.5 - kHalfX;
constexpr double kToCentreY = 0.5 + kHalfY;
constexpr double kFromCentreY = 0.5 - kHalfY;

Outline arrow(Point from, Point to) {
  Outline o;
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  // The head: a quarter of the length back from the tip, as wide as that.
  const Point base{to.x - dx * 0.4, to.y - dy * 0.4};
  const Point side{-dy * 0.3, dx * 0.3};
  o.stroke(from, base, 2 * kHalfX);
  o.polygon({to, {base.x + side.x, base.y + side.y}, {base.x - side.x, base.y - side.y}});
  return o;
}

Outline roundedCorner(Point centre) {
  Outline o;
  return o.ellipse(centre, 0.5 + kHalfX, 0.5 + kHalfY, (0.5 - kHalfX) / (0.5 + kHalfX));
}

Outline diamondOutline() {
  Outline o;
  const Point top{0.5, 0.1}, right{0.9, 0.5}, bottom{0.5, 0.9}, left{0.1, 0.5};
  const double w = 2 * kHalfX * 0.8;
  return o.stroke(top, right, w).stroke(right, bottom, w).stroke(bottom, left, w).stroke(left, top, w);
}

// The third set's line drawing and symbols, 21–5F.
bool thirdSetSymbol(std::uint8_t code, Coverage& out) {
  Outline o;
  switch (code) {
    case 0x21: horizontal(o, 0, 1); break;                                      // ─
    case 0x22: vertical(o, 0, 1); break;                                        // │
    case 0x23: horizontal(o, kFromCentreX, 1); vertical(o, kFromCentreY, 1); break;  // ┌
    case 0x24: horizontal(o, 0, kToCentreX); vertical(o, kFromCentreY, 1); break;    // ┐
    case 0x25: horizontal(o, kFromCentreX, 1); vertical(o, 0, kToCentreY); break;    // └
    case 0x26: horizontal(o, 0, kToCentreX); vertical(o, 0, kToCentreY); break;      // ┘
    case 0x27: vertical(o, 0, 1); horizontal(o, 0.5, 1); break;                 // ├
    case 0x28: vertical(o, 0, 1); horizontal(o, 0, 0.5); break;                 // ┤
    case 0x29: horizontal(o, 0, 1); vertical(o, 0.5, 1); break;                 // ┬
    case 0x2A: horizontal(o, 0, 1); vertical(o, 0, 0.5); break;                 // ┴
    case 0x2B: horizontal(o, 0, 1); vertical(o, 0, 1); break;                   // ┼
    case 0x2C: horizontal(o, 0, kToCentreX); break;                             // ╴
    case 0x2D: horizontal(o, kFromCentreX, 1); break;                           // ╶
    case 0x2E: vertical(o, 0, kToCentreY); break;                               // ╵
    case 0x2F: vertical(o, kFromCentreY, 1); break;                             // ╷
    case 0x30: horizontal(o, 0, 1, 0.3); horizontal(o, 0, 1, 0.7); break;       // ═
    case 0x31: vertical(o, 0, 1, 0.3); vertical(o, 0, 1, 0.7); break;           // ║
    case 0x32: o.stroke(kLowerLeft, kUpperRight, 2 * kHalfX); break;            // ╱
    case 0x33: o.stroke(kUpperLeft, kLowerRight, 2 * kHalfX); break;            // ╲
    case 0x34: o.stroke(kLowerLeft, kUpperRight, 2 * kHalfX).stroke(kUpperLeft, kLowerRight, 2 * kHalfX); break;  // ╳
    case 0x35: o.rect(0, 0, 1, 2 * kHalfY); break;                              // ▔
    case 0x36: o.rect(0, 1 - 2 * kHalfY, 1, 1); break;                          // ▁
    case 0x37: o.rect(0, 0, 2 * kHalfX, 1); break;                              // ▏
    case 0x38: o.rect(1 - 2 * kHalfX, 0, 1, 1); break;                          // ▕
    case 0x39: o = roundedCorner(kLowerRight); break;                           // ╭
    case 0x3A: o = roundedCorner(kLowerLeft); break;                            // ╮
    case 0x3B: o = roundedCorner(kUpperRight); break;                           // ╰
    case 0x3C: o = roundedCorner(kUpperLeft); break;                            // ╯
    case 0x3D: fillUniform(64, out); return true;                              // ░
    case 0x3E: fillUniform(128, out); return true;                             // ▒
    case 0x3F: fillUniform(192, out); return true;                             // ▓
    case 0x40: o = arrow({0.9, 0.5}, {0.1, 0.5}); break;                        // ←
    case 0x41: o = arrow({0.5, 0.9}, {0.5, 0.1}); break;                        // ↑
    case 0x42: o = arrow({0.1, 0.5}, {0.9, 0.5}); break;                        // →
    case 0x43: o = arrow({0.5, 0.1}, {0.5, 0.9}); break;                        // ↓
    case 0x44: o = arrow({0.85, 0.85}, {0.15, 0.15}); break;                    // ↖
    case 0x45: o = arrow({0.15, 0.85}, {0.85, 0.15}); break;                    // ↗
    case 0x46: o = arrow({0.15, 0.15}, {0.85, 0.85}); break;                    // ↘
    case 0x47: o = arrow({0.85, 0.15}, {0.15, 0.85}); break;                    // ↙
    case 0x48: {                                                                // ↔
      const Outline left = arrow({0.5, 0.5}, {0.05, 0.5});
      const Outline right = arrow({0.5, 0.5}, {0.95, 0.5});
      left.rasterize(out);
      right.rasterize(out);
      return true;
    }
    case 0x49: {                                                                // ↕
      const Outline up = arrow({0.5, 0.5}, {0.5, 0.05});
      const Outline down = arrow({0.5, 0.5}, {0.5, 0.95});
      up.rasterize(out);
      down.rasterize(out);
      return true;
    }
    case 0x4A: o.ellipse(kCentre, 0.15, 0.12); break;                           // •
    case 0x4B: o.ellipse(kCentre, 0.35, 0.28); break;                           // ●
    case 0x4C: o.ellipse(kCentre, 0.35, 0.28, 0.6); break;                      // ○
    case 0x4D: o.ellipse(kCentre, 0.47, 0.45, 0.75); break;                     // ◯
    case 0x4E: o.polygon({{0.5, 0.1}, {0.9, 0.5}, {0.5, 0.9}, {0.1, 0.5}}); break;  // ◆
    case 0x4F: o = diamondOutline(); break;                                     // ◇
    case 0x50: o.rect(0.25, 0.3, 0.75, 0.7); break;                             // ■
    case 0x51:                                                                  // □
      o.rect(0.2, 0.2, 0.8, 0.2 + 2 * kHalfY).rect(0.2, 0.8 - 2 * kHalfY, 0.8, 0.8);
      o.rect(0.2, 0.2, 0.2 + 2 * kHalfX, 0.8).rect(0.8 - 2 * kHalfX, 0.2, 0.8, 0.8);
      break;
    case 0x52: o.rect(0.1, 0.35, 0.9, 0.65); break;                             // ▬
    case 0x53: o.rect(0.3, 0.1, 0.7, 0.9); break;                               // ▮
    case 0x54: o.polygon({{0.5, 0.1}, {0.95, 0.9}, {0.05, 0.9}}); break;        // ▲
    case 0x55: o.polygon({{0.05, 0.1}, {0.95, 0.1}, {0.5, 0.9}}); break;        // ▼
    case 0x56: o.polygon({{0.5, 0.3}, {0.75, 0.7}, {0.25, 0.7}}); break;        // ▴
    case 0x57: o.polygon({{0.25, 0.3}, {0.75, 0.3}, {0.5, 0.7}}); break;        // ▾
    case 0x58: o.polygon({{0.3, 0.5}, {0.7, 0.25}, {0.7, 0.75}}); break;        // ◂
    case 0x59: o.polygon({{0.7, 0.5}, {0.3, 0.25}, {0.3, 0.75}}); break;        // ▸
    case 0x5A: o.stroke({0.2, 0.2}, {0.8, 0.8}, 2 * kHalfX).stroke({0.2, 0.8}, {0.8, 0.2}, 2 * kHalfX); break;  // ✕
    case 0x5B: o.polygon({{0.1, 0.1}, {0.9, 0.5}, {0.1, 0.9}}); break;          // ►
    case 0x5C: o.polygon({{0.9, 0.1}, {0.1, 0.5}, {0.9, 0.9}}); break;          // ◄
    case 0x5D: o.stroke({0.15, 0.55}, {0.4, 0.8}, 2 * kHalfX).stroke({0.4, 0.8}, {0.85, 0.2}, 2 * kHalfX); break;  // ✓
    case 0x5E: o.rect(0, 0.5 - 2 * kHalfY, 1, 0.5 + 2 * kHalfY).rect(0.5 - 2 * kHalfX, 0, 0.5 + 2 * kHalfX, 1); break;  // heavy ┼
    case 0x5F: fillUniform(255, out); return true;                             // █
    default: return false;
  }
  o.rasterize(out);
  return true;
}

}  // namespace

void drawMosaic(std::uint8_t code, bool separated, Coverage& out) {
  if (code <= 0x20 || code >= 0x7F) return;
  if (code < 0x40 || code >= 0x60 || code == 0x5F) {
    drawSextants(sextantBits(code), separated, out);
    return;
  }
  const std::uint8_t offset = static_cast<std::uint8_t>(code - 0x40);
  if (isWedge(offset)) {
    wedge(offset).rasterize(out);
    return;
  }
  Outline bar;
  switch (code) {
    case 0x4E: bar.rect(1.0 / 8, 0, 2.0 / 8, 1); break;
    case 0x4F: fillUniform(128, out); return;
    default: bar.rect(6.0 / 8, 0, 7.0 / 8, 1); break;  // 5E
  }
  bar.rasterize(out);
}

void drawThirdSet(std::uint8_t code, Coverage& out) {
  if (code <= 0x20 || code >= 0x7F) return;
  if (code < 0x60) {
    thirdSetSymbol(code, out);
    return;
  }
  const std::uint8_t offset = static_cast<std::uint8_t>(code - 0x60);
  if (!isWedge(offset)) return;  // 6E, 6F, 7E: unused
  wedge(offset).invert().rasterize(out);
}

}  // namespace render
