// The key to a chart's colours: one entry per coloured series or class, its
// symbol (a line, a marker, both, or a filled swatch) beside its label, in a
// framed box. The box goes where the caller says, or to the place in the
// plot area where it hides the least.
#pragma once

#include <string>
#include <vector>

#include "figure/canvas.h"
#include "figure/colour.h"
#include "figure/geometry.h"

namespace tarvona::figure {

enum class legend_symbol { line, marker, line_and_marker, swatch };

struct legend_entry {
  std::string label;
  rgb colour;
  legend_symbol symbol = legend_symbol::marker;
  marker_shape shape = marker_shape::circle;
  bool dashed = false;
};

class legend {
 public:
  explicit legend(std::vector<legend_entry> entries, std::string title = "");

  /// The size of the framed box.
  size measure(canvas& target) const;
  /// Draws the box with its top left corner at `top_left`.
  void draw(canvas& target, point top_left) const;
  /// Draws the box inside `area` where it covers the least of `obstacles`:
  /// the first free one of the corners (top right first), the middles of
  /// the sides and the centre; returns the box.
  rect draw_in_best_corner(canvas& target, const rect& area, const std::vector<rect>& obstacles) const;

 private:
  std::vector<legend_entry> entries_;
  std::string title_;
};

}  // namespace tarvona::figure
