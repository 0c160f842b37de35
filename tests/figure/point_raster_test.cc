#include "figure/point_raster.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "figure/png_probe.h"
#include "support/e2e.h"

namespace tarvona::figure {
namespace {

// One channel of a pixel, 0 to 255.
int channel(unsigned pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

TEST(PointRasterTest, DotsBlendOverOneAnother) {
  tarvona::testing::temp_dir dir;
  canvas figure;
  std::string error;
  ASSERT_TRUE(figure.open(dir.file("dots.png"), image_format::png, 100, 100, &error)) << error;
  point_raster layer({20, 20, 60, 60}, canvas::png_pixels_per_point);
  EXPECT_EQ(layer.width(), 120);
  const rgb blue{0, 0, 1};
  layer.add({30, 30}, 2.0, blue, 0.5);
  layer.add({60, 60}, 2.0, blue, 0.5);
  layer.add({60, 60}, 2.0, blue, 0.5);
  layer.add({5, 5}, 2.0, blue, 1.0);      // outside the layer: dropped
  layer.add({79.5, 50}, 2.0, blue, 1.0);  // half inside
  layer.draw(figure);
  ASSERT_TRUE(figure.finish(&error)) << error;

  const tarvona::testing::png_probe image(dir.file("dots.png"));
  ASSERT_TRUE(image.ok());
  // Half of white to blue, then half of that again.
  const unsigned once = image.pixel_at_point(30, 30, 2);
  const unsigned twice = image.pixel_at_point(60, 60, 2);
  EXPECT_NEAR(channel(once, 16), 128, 1);
  EXPECT_NEAR(channel(once, 8), 128, 1);
  EXPECT_EQ(channel(once, 0), 255);
  EXPECT_NEAR(channel(twice, 16), 64, 1);
  EXPECT_EQ(image.pixel_at_point(45, 45, 2), 0xffffffu);
  EXPECT_EQ(image.inked_pixels(0, 0, 40, 40), 0);      // nothing of the dot outside
  EXPECT_EQ(image.inked_pixels(160, 0, 200, 200), 0);  // nor right of the layer
  EXPECT_EQ(image.pixel_at_point(79, 50, 2), 0x0000ffu);
}

}  // namespace
}  // namespace tarvona::figure
