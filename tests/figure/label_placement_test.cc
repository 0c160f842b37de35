/*
 * Checks where place_labels puts labels: a lone label beside its point, labels pushed inside the
 * bounds at the edges, no overlaps in a tight cluster, no overlap with obstacle boxes, and the
 * same boxes for the same input.
 */
#include "figure/label_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvona::figure {
namespace {

const rect bounds{0, 0, 300, 200};

TEST(LabelPlacementTest, LoneLabelSitsRightOfItsPoint) {
  const auto placed = place_labels({{{100, 100}, {30, 10}}}, bounds);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].box.x, 100 + 3 + 2);
  // A 10-high label is centred on its point vertically: 100 - 10 / 2 = 95.
  EXPECT_EQ(placed[0].box.y, 95);
  EXPECT_FALSE(placed[0].far_from_anchor);
}

TEST(LabelPlacementTest, LabelsAtTheEdgeTurnInwards) {
  const auto placed = place_labels({{{298, 100}, {30, 10}}, {{150, 2}, {30, 10}}}, bounds);
  for (const placed_label& label : placed) EXPECT_TRUE(bounds.contains(label.box));
  // At x = 298 a 30-wide label cannot fit to the right within 300, so it must end left of the
  // point.
  EXPECT_LT(placed[0].box.right(), 298);
}

TEST(LabelPlacementTest, CrowdedPointsGetLabelsThatDoNotOverlap) {
  // A tight cluster: nine points 4 points apart, each with a 40 by 10 label.
  std::vector<label_request> labels;
  // Columns 140, 144, 148 and rows 90, 94, 98, from i % 3 and i / 3.
  for (int i = 0; i < 9; ++i) labels.push_back({{140.0 + 4 * (i % 3), 90.0 + 4 * (i / 3)}, {40, 10}});
  const auto placed = place_labels(labels, bounds);
  ASSERT_EQ(placed.size(), labels.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_TRUE(bounds.contains(placed[i].box)) << i;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_EQ(overlap_area(placed[i].box, placed[j].box), 0.0) << i << " and " << j;
    }
  }
}

TEST(LabelPlacementTest, ObstaclesAreAvoided) {
  const rect legend_box{105, 90, 60, 20};
  const auto placed = place_labels({{{100, 100}, {30, 10}}}, bounds, {legend_box});
  EXPECT_EQ(overlap_area(placed[0].box, legend_box), 0.0);
}

TEST(LabelPlacementTest, SameInputSamePlaces) {
  std::vector<label_request> labels;
  // The modular steps scatter 30 points over a 50 by 40 patch, with some close enough to crowd.
  for (int i = 0; i < 30; ++i) labels.push_back({{100.0 + (i * 37) % 50, 80.0 + (i * 11) % 40}, {35, 9}});
  const auto first = place_labels(labels, bounds);
  const auto second = place_labels(labels, bounds);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].box.x, second[i].box.x);
    EXPECT_EQ(first[i].box.y, second[i].box.y);
  }
}

}  // namespace
}  // namespace tarvona::figure
