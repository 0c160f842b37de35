// Figures drawn to real files: a small chart in each format, read back.
#include "figure/canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "figure/axes.h"
#include "figure/colour_bar.h"
#include "figure/legend.h"
#include "figure/png_probe.h"
#include "figure/style.h"
#include "figure/titles.h"
#include "support/e2e.h"

namespace tarvona::figure {
namespace {

using testing::hex_of;
using testing::png_probe;
using testing::run_result;
using testing::temp_dir;

constexpr double width = 360;
constexpr double height = 240;
// Channels are given as bytes over 255 so that hex_of can compare the colour exactly with the
// pixel read back.
constexpr rgb bar_colour{0x33 / 255.0, 0x99 / 255.0, 0x4c / 255.0};

// A chart with every part of the layer: titles, axes with a second y axis,
// a filled bar, a line with markers, a legend and a colour bar. Returns the
// page rectangle of the bar, for pixel checks.
rect draw_chart(canvas& figure) {
  // The titles take the top of the margin-inset page, and what is returned is the room left below
  // them.
  rect room = draw_titles(
      figure, {style::margin, style::margin, width - 2 * style::margin, height - 2 * style::margin},
      "A small chart", "with a subtitle");
  const diverging_scale scale(1.0);
  const colour_bar bar_key(scale, "Loading");
  // The key's width is measured before the axes are placed, so the axes frame can be narrowed by
  // that width plus two gaps and leave room for the key.
  const double key_width = bar_key.width(figure);
  axes chart(figure, {room.x, room.y, room.width - key_width - 2 * style::gap, room.height},
             make_axis("Factor", 1, 6, true), make_axis("Eigenvalue", 0, 3.3),
             make_axis("Cumulative %", 0, 100));
  chart.draw_grid();
  // The bar spans 2.5 to 3.5 across and 0 to 2 up. Its height is y(0) - y(2), which is positive
  // because page y grows downward.
  const rect bar{chart.x(2.5), chart.y(2.0), chart.x(3.5) - chart.x(2.5), chart.y(0.0) - chart.y(2.0)};
  figure.fill_rectangle(bar, bar_colour);
  std::vector<point> line;
  // The line runs through the points (i, 3 / i) for i from 1 to 6.
  for (int i = 1; i <= 6; ++i) line.push_back(chart.at(i, 3.0 / i));
  figure.polyline(line, {.colour = category_colour(0), .width = style::data_line_width});
  for (const point& p : line) figure.marker(p, marker_shape::circle, style::marker_size, category_colour(0));
  chart.draw();
  legend({{"Eigenvalue", category_colour(0), legend_symbol::line_and_marker},
          {"Bar", bar_colour, legend_symbol::swatch}})
      .draw_in_best_corner(figure, chart.plot_area(), {bar});
  // The key sits against the right edge of the room and takes the top 60 percent of its height.
  bar_key.draw(figure, {room.right() - key_width, room.y, key_width, room.height * 0.6});
  return bar;
}

// The figure's file. SVG surfaces are numbered by a count that runs through
// the process ("surface118"); the number is masked so that files drawn at
// different points of one process compare.
std::string render(const temp_dir& dir, const std::string& name, image_format format) {
  canvas figure;
  std::string error;
  EXPECT_TRUE(figure.open(dir.file(name), format, width, height, &error)) << error;
  draw_chart(figure);
  EXPECT_TRUE(figure.finish(&error)) << error;
  std::string content = dir.read(name);
  const std::size_t id = content.find("id=\"surface");
  // Only the first match is changed. The search for the closing quote starts past `id="`, so
  // `id="surface118"` becomes a lone `"`, whatever the number was.
  if (id != std::string::npos) content.erase(id, content.find('"', id + 4) - id);
  return content;
}

TEST(CanvasTest, PngHasItsSizeInkAndColours) {
  temp_dir dir;
  canvas figure;
  std::string error;
  ASSERT_TRUE(figure.open(dir.file("chart.png"), image_format::png, width, height, &error)) << error;
  const rect bar = draw_chart(figure);
  ASSERT_TRUE(figure.finish(&error)) << error;

  const png_probe image(dir.file("chart.png"));
  ASSERT_TRUE(image.ok());
  const double scale = canvas::png_pixels_per_point;
  EXPECT_EQ(image.width(), width * scale);
  // The PNG is the page size in points times png_pixels_per_point in each direction.
  EXPECT_EQ(image.height(), height * scale);
  EXPECT_GT(image.inked_pixels(), 5000);
  // The bar's colour in its middle, white ground in the corner.
  EXPECT_EQ(image.pixel_at_point(bar.x + bar.width / 2, bar.bottom() - 3, scale), hex_of(bar_colour));
  EXPECT_EQ(image.pixel(1, 1), 0xffffffu);
  // Nothing drawn in the margin: no label or title is cut at the edge.
  EXPECT_EQ(image.inked_pixels_in_margin(static_cast<int>(style::margin * scale) - 2), 0);
}

TEST(CanvasTest, SvgIsWellFormedXml) {
  temp_dir dir;
  const std::string svg = render(dir, "chart.svg", image_format::svg);
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  // minidom.parse raises on XML that is not well formed, which makes the script exit with a
  // non-zero code.
  dir.write("check.py",
            "import sys, xml.dom.minidom\n"
            "doc = xml.dom.minidom.parse(sys.argv[1])\n"
            "print(doc.documentElement.tagName, doc.documentElement.getAttribute('width'))\n");
  const run_result checked = testing::run_binary("/usr/bin/python3", dir, {"check.py", "chart.svg"});
  EXPECT_EQ(checked.exit_code, 0) << checked.errors;
  // The root tag must be svg and its width must be the page width in points, "360pt".
  EXPECT_EQ(checked.output, "svg 360pt\n");
}

TEST(CanvasTest, SameFigureSameBytes) {
  for (image_format format : {image_format::svg, image_format::png, image_format::pdf}) {
    temp_dir dir;
    const std::string name = "chart." + std::string(extension_of(format));
    // Both renders run in the same process, so for SVG they compare equal only because render
    // masks the surface number.
    const std::string first = render(dir, name, format);
    const std::string second = render(dir, name, format);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second) << name;
  }
  temp_dir dir;
  // A PDF file must begin with the "%PDF-" header.
  EXPECT_EQ(render(dir, "chart.pdf", image_format::pdf).substr(0, 5), "%PDF-");
}

TEST(CanvasTest, FormatsByNameAndExtension) {
  image_format format = image_format::svg;
  // Format names are accepted regardless of case: "PNG" is read as png.
  EXPECT_TRUE(parse_image_format("PNG", &format));
  EXPECT_EQ(format, image_format::png);
  EXPECT_TRUE(parse_image_format("pdf", &format));
  EXPECT_EQ(format, image_format::pdf);
  EXPECT_FALSE(parse_image_format("gif", &format));
  std::string error;
  // Extensions are matched regardless of case too: ".Svg" is read as svg.
  EXPECT_TRUE(image_format_of_path("out/scree.Svg", &format, &error));
  EXPECT_EQ(format, image_format::svg);
  // A dot in the directory name is not taken as an extension, so "out.d/scree" has no format.
  EXPECT_FALSE(image_format_of_path("out.d/scree", &format, &error));
  EXPECT_EQ(error, "cannot tell the image format of out.d/scree (use .svg, .png or .pdf)");
  EXPECT_FALSE(image_format_of_path("scree.gif", &format, &error));
  EXPECT_EQ(error, "cannot tell the image format of scree.gif (use .svg, .png or .pdf)");
}

TEST(CanvasTest, FileThatCannotBeCreatedIsAnError) {
  temp_dir dir;
  for (image_format format : {image_format::svg, image_format::png, image_format::pdf}) {
    canvas figure;
    std::string error;
    // The subdirectory "missing" is never made, so opening fails for every format, with the
    // system's error text in the message.
    const std::string path = dir.file("missing/chart.") + std::string(extension_of(format));
    EXPECT_FALSE(figure.open(path, format, width, height, &error));
    EXPECT_EQ(error, "cannot create " + path + ": No such file or directory");
  }
}

TEST(CanvasTest, FullDeviceIsAWriteError) {
  canvas figure;
  std::string error;
  // Opening /dev/full succeeds, but writes to it fail with "No space left on device". The error is
  // therefore reported by finish, not by open.
  ASSERT_TRUE(figure.open("/dev/full", image_format::png, width, height, &error)) << error;
  draw_chart(figure);
  EXPECT_FALSE(figure.finish(&error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

TEST(CanvasTest, TextIsMeasuredWithTheFont) {
  temp_dir dir;
  canvas figure;
  std::string error;
  ASSERT_TRUE(figure.open(dir.file("text.svg"), image_format::svg, width, height, &error)) << error;
  const size wide = figure.text_size("WWWWWWWWWW", style::tick_label);
  const size narrow = figure.text_size("iiiiiiiiii", style::tick_label);
  EXPECT_GT(wide.width, 2 * narrow.width);
  // The width grows with the font size: at 20 points "Factor" is more than 1.9 times as wide as at
  // 10 points.
  EXPECT_GT(figure.text_size("Factor", {20.0}).width, 1.9 * figure.text_size("Factor", {10.0}).width);
  EXPECT_NEAR(wide.height, style::tick_label.size * 1.164, 0.2);  // DejaVu Sans: ascent + descent
  EXPECT_EQ(fit_text(figure, "short", style::title, 200), "short");
  const std::string cut = fit_text(figure, "a title far too long for the width it has", style::title, 100);
  EXPECT_LE(figure.text_size(cut, style::title).width, 100);
  // The ellipsis takes three bytes in UTF-8, so the last three bytes of the cut text must be
  // exactly that character.
  EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
  EXPECT_TRUE(figure.finish(&error)) << error;
}

}  // namespace
}  // namespace tarvona::figure
