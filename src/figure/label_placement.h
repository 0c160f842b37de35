// Placing text labels next to the points they name so that they neither
// overlap one another nor cover the points, and stay inside the plot area.
// Each label, in order, takes the first free spot among eight around its
// point (right, left, above, below, then the diagonals), first close by and
// then further out; when no spot is free it takes the one that overlaps
// least. Placement is greedy and deterministic: the same points give the same
// picture.
#pragma once

#include <vector>

#include "figure/geometry.h"

namespace tarvona::figure {

struct label_request {
  point anchor;  ///< the point the label names
  size extent;   ///< the label's width and height
};

struct placed_label {
  rect box;              ///< where the label's text goes
  bool far_from_anchor;  ///< placed beyond the first ring: worth a leader line
};

/// Boxes for the labels inside `bounds`, avoiding each other, every anchor
/// (as a square of `mark_size`) and the `obstacles`.
std::vector<placed_label> place_labels(const std::vector<label_request>& labels, const rect& bounds,
                                       const std::vector<rect>& obstacles = {}, double mark_size = 6.0);

}  // namespace tarvona::figure
