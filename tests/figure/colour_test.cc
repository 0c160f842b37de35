/*
 * Tests the figure colours. The diverging scale is near-white at zero, reaches fixed end colours
 * at plus or minus its limit, stays at them beyond it, and interpolates between its stops. Text on
 * a fill is chosen to stay readable, and the ten-colour category palette repeats. Exact
 * comparisons rely on colours being built from bytes divided by 255.
 */
#include "figure/colour.h"

#include <gtest/gtest.h>

#include "figure/colour_scale.h"

namespace tarvona::figure {
namespace {

TEST(ColourScaleTest, DivergesFromWhiteAtZero) {
  const diverging_scale scale(0.8);
  EXPECT_EQ(scale(0.0), (rgb{247 / 255.0, 247 / 255.0, 247 / 255.0}));
  EXPECT_EQ(scale(0.8), (rgb{0x67 / 255.0, 0x00 / 255.0, 0x1f / 255.0}));
  EXPECT_EQ(scale(-0.8), (rgb{0x05 / 255.0, 0x30 / 255.0, 0x61 / 255.0}));
  // Beyond the limit the end colours stay.
  EXPECT_EQ(scale(5.0), scale(0.8));
  EXPECT_EQ(scale(-5.0), scale(-0.8));
  // Positive values are red, negative blue, and stronger further out.
  for (double value : {0.1, 0.3, 0.5, 0.7}) {
    EXPECT_GT(scale(value).red, scale(value).blue) << value;
    EXPECT_GT(scale(-value).blue, scale(-value).red) << value;
    // Luminance must fall as the value moves away from zero on either side, so stronger loadings
    // show darker.
    EXPECT_GT(luminance(scale(value)), luminance(scale(value + 0.1))) << value;
    EXPECT_GT(luminance(scale(-value)), luminance(scale(-value - 0.1))) << value;
  }
}

TEST(ColourScaleTest, MidpointsInterpolateBetweenStops) {
  // 0.04 of a 0.4 scale is half way from the white stop to the palest red one.
  const rgb halfway = diverging_scale(0.4)(0.04);
  EXPECT_NEAR(halfway.red, (0xf7 + 0xfd) / 2.0 / 255.0, 1e-12);
  EXPECT_NEAR(halfway.green, (0xf7 + 0xdb) / 2.0 / 255.0, 1e-12);
  EXPECT_NEAR(halfway.blue, (0xf7 + 0xc7) / 2.0 / 255.0, 1e-12);
}

TEST(ColourTest, TextStaysReadable) {
  const diverging_scale scale(1.0);
  EXPECT_EQ(text_colour_on(scale(1.0)), colours::white);
  EXPECT_EQ(text_colour_on(scale(-1.0)), colours::white);
  // The fill at zero and the pale fill at 0.3 keep the ordinary text colour; only the dark ends
  // switch it to white.
  EXPECT_EQ(text_colour_on(scale(0.0)), colours::text);
  EXPECT_EQ(text_colour_on(scale(0.3)), colours::text);
  EXPECT_EQ(text_colour_on(colours::white), colours::text);
  EXPECT_EQ(text_colour_on(colours::black), colours::white);
}

TEST(ColourTest, CategoryPaletteRepeatsAfterTen) {
  EXPECT_EQ(category_colour(0), (rgb{0x1f / 255.0, 0x77 / 255.0, 0xb4 / 255.0}));
  // Index 10 gives the same colour as index 0.
  EXPECT_EQ(category_colour(10), category_colour(0));
  // No two neighbouring category colours are equal.
  for (std::size_t i = 1; i < 10; ++i) EXPECT_FALSE(category_colour(i) == category_colour(i - 1));
}

}  // namespace
}  // namespace tarvona::figure
