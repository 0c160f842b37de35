// Points, sizes and rectangles of a figure, in points from the top left
// corner (y grows downwards, as on the page).
#pragma once

#include <algorithm>

namespace tarvona::figure {

struct point {
  double x = 0.0;
  double y = 0.0;
};

struct size {
  double width = 0.0;
  double height = 0.0;
};

struct rect {
  double x = 0.0;  ///< left edge
  double y = 0.0;  ///< top edge
  double width = 0.0;
  double height = 0.0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  point centre() const { return {x + width / 2, y + height / 2}; }
  bool contains(const rect& inner) const {
    return inner.x >= x && inner.y >= y && inner.right() <= right() && inner.bottom() <= bottom();
  }
  /// The rectangle grown by `margin` on every side (shrunk when negative).
  rect grown(double margin) const {
    return {x - margin, y - margin, width + 2 * margin, height + 2 * margin};
  }
};

/// The area two rectangles share; 0 when they do not meet.
inline double overlap_area(const rect& a, const rect& b) {
  const double w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
  const double h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0.0;
}

}  // namespace tarvona::figure
