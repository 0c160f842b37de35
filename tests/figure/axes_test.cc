/*
 * Checks how axes lay out a plot area inside a frame. The axis ranges are extended to whole ticks,
 * room is left for labels and titles, a third axis adds a right-hand y axis, and an equal aspect
 * keeps units square. The fixture opens a 400 x 300 SVG canvas in a temporary directory before
 * each test and finishes it afterwards, so each test measures and draws on an open canvas.
 */
#include "figure/axes.h"

#include <gtest/gtest.h>

#include "figure/style.h"
#include "support/e2e.h"

namespace tarvona::figure {
namespace {

class AxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Because this is an ASSERT in SetUp, a canvas that fails to open stops the test before its
    // body runs.
    ASSERT_TRUE(figure.open(dir.file("axes.svg"), image_format::svg, 400, 300, &error)) << error;
  }
  void TearDown() override {
    std::string error;
    // Finishing is checked, so a failure to write the SVG fails the test even when its layout
    // checks passed.
    EXPECT_TRUE(figure.finish(&error)) << error;
  }
  tarvona::testing::temp_dir dir;
  canvas figure;
  // The frame runs from (10, 10) to (390, 290), leaving ten points on every side of the 400 x 300
  // page.
  const rect frame{10, 10, 380, 280};
};

TEST_F(AxesTest, DataMapsOntoThePlotAreaInsideTheFrame) {
  axes chart(figure, frame, make_axis("x", 0, 9.5), make_axis("y", -0.2, 0.7));
  const rect& area = chart.plot_area();
  EXPECT_TRUE(frame.contains(area));
  // The axes span whole ticks: 0 to 10 across, -0.2 to 0.8 up.
  EXPECT_DOUBLE_EQ(chart.x(0), area.x);
  EXPECT_DOUBLE_EQ(chart.x(10), area.right());
  EXPECT_DOUBLE_EQ(chart.y(-0.2), area.bottom());
  EXPECT_DOUBLE_EQ(chart.y(0.8), area.y);
  // Room on the left for the widest y label ("-0.2"), the ticks and the title.
  const double needed = figure.text_size("-0.2", style::tick_label).width + style::tick_length + style::gap +
                        style::gap + figure.text_size("y", style::axis_title).height;
  // Exact equality means the left margin is this sum and nothing more: label width, tick length,
  // two gaps and the height of the turned title.
  EXPECT_DOUBLE_EQ(area.x - frame.x, needed);
}

TEST_F(AxesTest, WiderLabelsTakeMoreRoom) {
  axes narrow(figure, frame, make_axis("x", 0, 1), make_axis("y", 0, 1));
  // Labels up to 250000 are wider than those of a 0 to 1 axis, so the plot area has to start
  // further right.
  axes wide(figure, frame, make_axis("x", 0, 1), make_axis("y", 0, 250000));
  EXPECT_GT(wide.plot_area().x, narrow.plot_area().x);
  // The third axis goes on the right, so it takes width from that side, and its top value maps to
  // the top of the plot area.
  axes two_sided(figure, frame, make_axis("x", 0, 1), make_axis("y", 0, 1), make_axis("percent", 0, 100));
  EXPECT_LT(two_sided.plot_area().right(), narrow.plot_area().right());
  EXPECT_DOUBLE_EQ(two_sided.y_right(100), two_sided.plot_area().y);
}

TEST_F(AxesTest, EqualAspectKeepsUnitsSquare) {
  axes chart(figure, frame, make_fixed_axis("Factor1", -1.1, 1.1), make_fixed_axis("Factor2", -1.1, 1.1), {},
             true);
  const rect& area = chart.plot_area();
  EXPECT_NEAR(area.width, area.height, 1e-9);
  // Page y grows downward, so one unit up is y(0) - y(1), which must equal one unit across.
  EXPECT_NEAR(chart.x(1) - chart.x(0), chart.y(0) - chart.y(1), 1e-9);
  // Fixed axes are not extended to whole ticks, so -1.1 lies exactly on the plot area's edge.
  EXPECT_DOUBLE_EQ(chart.x(-1.1), area.x);
  EXPECT_TRUE(frame.contains(area));
}

}  // namespace
}  // namespace tarvona::figure
