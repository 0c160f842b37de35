// The key to a continuous colour scale: a vertical bar of the diverging
// scale's colours with ticks and labels on its right and a title above.
#pragma once

#include <string>

#include "figure/canvas.h"
#include "figure/colour_scale.h"
#include "figure/geometry.h"

namespace tarvona::figure {

class colour_bar {
 public:
  colour_bar(const diverging_scale& scale, std::string title);

  /// Width the bar needs beside a chart, labels and title included.
  double width(canvas& target) const;
  /// Draws the bar filling the height of `area` (title at its top), at its left edge.
  void draw(canvas& target, const rect& area) const;

 private:
  diverging_scale scale_;
  std::string title_;
};

}  // namespace tarvona::figure
