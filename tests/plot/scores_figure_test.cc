// The scores scatter from score files made here: observations labelled up
// to 50, many observations drawn as pixels, and the file read as a stream.
#include <gtest/gtest.h>

#include <string>

#include "figure/png_probe.h"
#include "plot/plot_run_test.h"

namespace tarvona::testing {
namespace {

// A score file of `count` observations O1, O2, ... on three factors, the
// first two scores spread over a disc.
std::string score_file(int count) {
  std::string text = std::to_string(count) + " 3\r\nFactor1 Factor2 Factor3 \r\n";
  for (int i = 0; i < count; ++i) {
    const double x = ((i * 7919) % 1000) / 250.0 - 2.0;
    const double y = ((i * 104729) % 997) / 249.25 - 2.0;
    text += "O" + std::to_string(i + 1) + " " + std::to_string(x) + " " + std::to_string(y) + " 0 \r\n";
  }
  return text;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ScoresFigureTest, UpToFiftyObservationsAreLabelled) {
  temp_dir dir;
  dir.write("FIFTY.usc", score_file(50));
  dir.write("MORE.usc", score_file(51));
  ASSERT_EQ(run_plot(dir, {"fifty"}).output, "FIFTY-scores.svg\n");
  ASSERT_EQ(run_plot(dir, {"more"}).output, "MORE-scores.svg\n");
  // Each label is at least two glyphs ("O1"); the titles differ by a few.
  const std::size_t labelled = count_of(dir.read("FIFTY-scores.svg"), "<use xlink:href=\"#glyph");
  const std::size_t plain = count_of(dir.read("MORE-scores.svg"), "<use xlink:href=\"#glyph");
  EXPECT_GT(labelled, plain + 100);
}

TEST(ScoresFigureTest, ManyObservationsBecomeAPixelLayer) {
  temp_dir dir;
  dir.write("MANY.usc", score_file(20000));
  const run_result svg = run_plot(dir, {"many"});
  ASSERT_EQ(svg.exit_code, 0) << svg.errors;
  const std::string figure = dir.read("MANY-scores.svg");
  // One embedded image instead of 20000 shapes.
  EXPECT_EQ(count_of(figure, "<image"), 1u);
  EXPECT_LT(figure.size(), 1024u * 1024);

  ASSERT_EQ(run_plot(dir, {"many", "--format", "png"}).exit_code, 0);
  const png_probe image(dir.file("MANY-scores.png"));
  ASSERT_TRUE(image.ok());
  // The points fill the middle of the plot with blended blue.
  const unsigned middle = image.pixel(image.width() / 2, image.height() / 2);
  EXPECT_NE(middle, 0xffffffu);
  EXPECT_GT(middle & 0xff, (middle >> 16) & 0xff);
}

}  // namespace
}  // namespace tarvona::testing
