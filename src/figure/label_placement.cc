/*
 * Places text labels beside point marks. For each label in input order it tries eight spots around
 * the anchor on up to four rings, scores each box by how far it leaves the bounds and what it
 * overlaps, and keeps the cheapest. Labels placed earlier get first choice, and later ones score
 * overlaps against them. Every label's mark box is counted from the start, so labels also avoid
 * marks whose labels come later.
 */
#include "figure/label_placement.h"

#include <limits>

namespace tarvona::figure {
namespace {

constexpr int rings = 4;
constexpr double gap = 2.0;

// The box of a label of `extent` at spot `spot` (0 to 7) of ring `ring` around `anchor`.
rect candidate(point anchor, size extent, int spot, int ring, double mark_size) {
  // Ring 0 sits just clear of the mark. Each ring moves out by 0.9 label heights: a 6-point mark
  // and 10-point label give d = 3 + 2 + 9 = 14 on ring 1. Spots 0 to 3 are right, left, above and
  // below; 4 to 7 are the diagonals at 0.7 d.
  const double d = mark_size / 2 + gap + ring * extent.height * 0.9;
  const double w = extent.width;
  const double h = extent.height;
  switch (spot) {
    case 0:
      return {anchor.x + d, anchor.y - h / 2, w, h};
    case 1:
      return {anchor.x - d - w, anchor.y - h / 2, w, h};
    case 2:
      return {anchor.x - w / 2, anchor.y - d - h, w, h};
    case 3:
      return {anchor.x - w / 2, anchor.y + d, w, h};
    case 4:
      return {anchor.x + d * 0.7, anchor.y - d * 0.7 - h, w, h};
    case 5:
      return {anchor.x - d * 0.7 - w, anchor.y - d * 0.7 - h, w, h};
    case 6:
      return {anchor.x + d * 0.7, anchor.y + d * 0.7, w, h};
    default:
      return {anchor.x - d * 0.7 - w, anchor.y + d * 0.7, w, h};
  }
}

}  // namespace

std::vector<placed_label> place_labels(const std::vector<label_request>& labels, const rect& bounds,
                                       const std::vector<rect>& obstacles, double mark_size) {
  std::vector<rect> marks;
  marks.reserve(labels.size());
  for (const label_request& label : labels) {
    marks.push_back({label.anchor.x - mark_size / 2, label.anchor.y - mark_size / 2, mark_size, mark_size});
  }
  std::vector<placed_label> placed;
  placed.reserve(labels.size());
  for (const label_request& label : labels) {
    rect best{};
    int best_ring = 0;
    double best_cost = std::numeric_limits<double>::infinity();
    bool free_spot = false;
    // The search stops at the first spot with no cost at all, so nearer rings and lower spot
    // numbers win among free spots.
    for (int ring = 0; ring < rings && !free_spot; ++ring) {
      for (int spot = 0; spot < 8 && !free_spot; ++spot) {
        const rect box = candidate(label.anchor, label.extent, spot, ring, mark_size);
        // Leaving the bounds costs more than any overlap: a cut label is lost.
        const double area = box.width * box.height;
        double cost = bounds.contains(box) ? 0.0 : 1e6 + area - overlap_area(box, bounds);
        for (const placed_label& other : placed) cost += 4 * overlap_area(box, other.box);
        for (const rect& mark : marks) cost += 2 * overlap_area(box, mark);
        for (const rect& obstacle : obstacles) cost += overlap_area(box, obstacle);
        // Freeness is judged before the ring penalty, so a free spot further out is taken even
        // over a slightly covered nearer spot that costs less with its penalty.
        free_spot = cost == 0.0;
        // A spot further out must be clearly better to be taken.
        cost += ring * 0.05 * area;
        if (cost < best_cost || free_spot) {
          best = box;
          best_cost = cost;
          best_ring = ring;
        }
      }
    }
    // The flag is true when the chosen box lies beyond the first ring.
    placed.push_back({best, best_ring > 0});
  }
  return placed;
}

}  // namespace tarvona::figure
