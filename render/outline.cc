#include "render/outline.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

double cross(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

}  // namespace

Outline& Outline::polygon(std::initializer_list<Point> corners) {
  polygons_.push_back(Polygon{std::vector<Point>(corners)});
  return *this;
}

Outline& Outline::rect(double x0, double y0, double x1, double y1) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Outline& Outline::halfPlane(Point a, Point b, Point corner) {
  // The box cut by the line: clip the unit square's corners that lie on the
  // corner's side, plus the points where the line crosses the edges.
  const double side = cross(a, b, corner);
  std::vector<Point> kept;
  const Point box[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    const Point p = box[i];
    const Point q = box[(i + 1) % 4];
    const double cp = cross(a, b, p);
    const double cq = cross(a, b, q);
    if (cp * side >= 0) kept.push_back(p);
    if ((cp * side > 0 && cq * side < 0) || (cp * side < 0 && cq * side > 0)) {
      const double t = cp / (cp - cq);
      kept.push_back(Point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  if (kept.size() >= 3) polygons_.push_back(Polygon{std::move(kept)});
  return *this;
}

Outline& Outline::ellipse(Point centre, double rx, double ry, double inner) {
  ellipses_.push_back(Ellipse{centre, rx, ry, inner});
  return *this;
}

Outline& Outline::stroke(Point a, Point b, double width) {
  // Widths are in box widths; a box is 12 logical pixels wide and 10 high,
  // shown at 4:5, so the same stroke is 1.2 times as much of the height.
  const double dx = b.x - a.x;
  const double dy = (b.y - a.y) * 1.25;
  const double length = std::hypot(dx, dy);
  if (length == 0) return *this;
  const double nx = -dy / length * width / 2;
  const double ny = dx / length * width / 2 / 1.25;
  return polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
}

Outline& Outline::invert() {
  inverted_ = !inverted_;
  return *this;
}

bool Outline::contains(double x, double y) const {
  const Point p{x, y};
  bool inside = false;
  for (const Polygon& polygon : polygons_) {
    const auto& c = polygon.corners;
    bool positive = true, negative = true;
    for (std::size_t i = 0; i < c.size() && (positive || negative); ++i) {
      const double s = cross(c[i], c[(i + 1) % c.size()], p);
      if (s < 0) positive = false;
      if (s > 0) negative = false;
    }
    if (positive || negative) {
      inside = true;
      break;
    }
  }
  for (std::size_t i = 0; i < ellipses_.size() && !inside; ++i) {
    const Ellipse& e = ellipses_[i];
    const double u = (x - e.centre.x) / e.rx;
    const double v = (y - e.centre.y) / e.ry;
    const double d = u * u + v * v;
    inside = d <= 1 && d >= e.inner * e.inner;
  }
  return inside != inverted_;
}

void Outline::rasterize(Coverage& out) const {
  constexpr int kSamples = 4;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (x + (sx + 0.5) / kSamples) / out.width;
          const double v = (y + (sy + 0.5) / kSamples) / out.height;
          if (contains(u, v)) ++hits;
        }
      }
      const auto value = static_cast<std::uint8_t>(hits * 255 / (kSamples * kSamples));
      out.at(x, y) = std::max(out.at(x, y), value);
    }
  }
  out.settle();
}

}  // namespace render
