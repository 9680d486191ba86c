#pragma once
// Shapes drawn from geometry: a union of convex polygons and ellipses in the
// unit square of a glyph box (x to the right, y downwards, both 0–1),
// possibly inverted. Rasterised with 4 × 4 samples per pixel, so diagonals
// and curves come out smooth at every size.

#include <initializer_list>
#include <vector>

#include "render/coverage.h"

namespace render {

struct Point {
  double x = 0;
  double y = 0;
};

class Outline {
 public:
  // A convex polygon; its corners in either winding order.
  Outline& polygon(std::initializer_list<Point> corners);
  Outline& rect(double x0, double y0, double x1, double y1);
  // The part of the box on the side of the line a–b that holds `corner`.
  Outline& halfPlane(Point a, Point b, Point corner);
  // A filled ellipse, or a ring when inner > 0 (inner radii as a share of
  // the outer ones).
  Outline& ellipse(Point centre, double rx, double ry, double inner = 0);
  // A straight stroke from a to b, `width` thick (in box widths).
  Outline& stroke(Point a, Point b, double width);
  // Everything the shape does not cover.
  Outline& invert();

  bool contains(double x, double y) const;
  // Adds the shape to `out` (coverage values are combined by maximum).
  void rasterize(Coverage& out) const;

 private:
  struct Polygon {
    std::vector<Point> corners;
  };
  struct Ellipse {
    Point centre;
    double rx, ry, inner;
  };
  std::vector<Polygon> polygons_;
  std::vector<Ellipse> ellipses_;
  bool inverted_ = false;
};

}  // namespace render
