// A layer of many small dots kept as pixels instead of shapes: a scatter of
// a million points costs one fixed-size image, whatever the number of
// points, and is painted into the figure (SVG and PDF embed it as an image)
// in one step. Dots are blended over one another in the order they come,
// each partly transparent, so dense regions show darker.
#pragma once

#include <vector>

#include "figure/canvas.h"
#include "figure/colour.h"
#include "figure/geometry.h"

namespace tarvona::figure {

class point_raster {
 public:
  /// A white layer covering `area` of the page at `pixels_per_point`.
  point_raster(const rect& area, double pixels_per_point = 2.0);

  /// Blends a dot of `radius` points at `centre` (page coordinates) with
  /// opacity `alpha`; the parts outside the area are dropped.
  void add(point centre, double radius, const rgb& colour, double alpha);
  /// Paints the layer over its area of the canvas.
  void draw(canvas& target) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  rect area_;
  double scale_;
  int width_;
  int height_;
  std::vector<float> pixels_;  ///< red, green, blue per pixel, row by row
};

}  // namespace tarvona::figure
