// The scree plot, drawn by the real binary: a PNG of the stated size with
// the series' colours in it, and SVG and PDF files from the same drawing.
#include <gtest/gtest.h>

#include "check/check_test_data.h"
#include "figure/colour.h"
#include "figure/png_probe.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// Pixels of exactly this colour: the lines and markers of one series.
long pixels_of(const png_probe& image, unsigned colour) {
  long count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
  }
  return count;
}

TEST(ScreeChartTest, PngHasItsSizeAndBothAnalyses) {
  temp_dir dir;
  dir.write("DATA.dat", model_data(300, simple_structure(3, 3, 0.7), 51));
  const run_result run =
      run_binary(TARVONA_COMPANION_BINARY, dir, {"data", "--iterations", "50", "--plot", "scree.png"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const png_probe image(dir.file("scree.png"));
  ASSERT_TRUE(image.ok());
  // 540 x 380 points at 2 pixels a point.
  EXPECT_EQ(1080, image.width());
  EXPECT_EQ(760, image.height());
  // Drawn, but mostly white ground.
  const long ink = image.inked_pixels();
  EXPECT_GT(ink, 20000);
  EXPECT_LT(ink, 1080L * 760L / 3);
  // Components in the first colour of the palette, common factors in the second.
  EXPECT_GT(pixels_of(image, hex_of(figure::category_colour(0))), 2000);
  EXPECT_GT(pixels_of(image, hex_of(figure::category_colour(1))), 2000);
}

// A singular R has no common-factor analysis: the plot shows the components only.
TEST(ScreeChartTest, SingularDataShowComponentsOnly) {
  temp_dir dir;
  dir.write("DATA.dat", model_data(100, simple_structure(2, 3, 0.7), 52, {{0, 1}}));
  ASSERT_EQ(0,
            run_binary(TARVONA_COMPANION_BINARY, dir, {"data", "--iterations", "20", "--plot", "scree.png"})
                .exit_code);
  const png_probe image(dir.file("scree.png"));
  ASSERT_TRUE(image.ok());
  EXPECT_GT(pixels_of(image, hex_of(figure::category_colour(0))), 2000);
  EXPECT_EQ(0, pixels_of(image, hex_of(figure::category_colour(1))));
}

TEST(ScreeChartTest, SvgAndPdfByExtension) {
  temp_dir dir;
  dir.copy_fixture("check_odd.dat", "ODD.dat");
  for (const char* name : {"scree.svg", "scree.pdf", "SCREE.SVG"}) {
    ASSERT_EQ(
        0,
        run_binary(TARVONA_COMPANION_BINARY, dir, {"odd", "--iterations", "20", "--plot", name}).exit_code);
  }
  EXPECT_EQ(0u, dir.read("scree.svg").find("<?xml"));
  EXPECT_NE(std::string::npos, dir.read("scree.svg").find("<svg"));
  EXPECT_EQ(0u, dir.read("scree.pdf").find("%PDF-"));
  EXPECT_EQ(0u, dir.read("SCREE.SVG").find("<?xml"));
}

}  // namespace
}  // namespace tarvona::testing
