// A figure's drawing surface: one output file in SVG, PNG or PDF (or the
// same bytes kept in memory, for a page that embeds the figure), drawn in
// points (1/72 inch) with cairo, and the few primitives the charts are made
// of (lines, rectangles, markers, text with its real extents). The file is
// written by finish(); failures (the file cannot be created or written) come
// back as false with a message, never as an exit.
//
//   canvas figure;
//   std::string error;
//   if (!figure.open("scree.svg", image_format::svg, 480, 360, &error)) ...
//   figure.line({10, 10}, {100, 10}, {.colour = colours::black});
//   if (!figure.finish(&error)) ...
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "figure/colour.h"
#include "figure/geometry.h"
#include "text/file_handle.h"

namespace tarvona::figure {

enum class image_format { svg, png, pdf };

/// The format named "svg", "png" or "pdf" (any case); false for any other name.
bool parse_image_format(std::string_view name, image_format* format);
/// The format named by the extension of `path`; false with `error` set when it names none.
bool image_format_of_path(const std::string& path, image_format* format, std::string* error);
/// "svg", "png" or "pdf".
std::string_view extension_of(image_format format);

/// How a line is stroked.
struct stroke {
  rgb colour = colours::black;
  double width = 1.0;
  bool dashed = false;
};

enum class marker_shape { circle, square, triangle, diamond };

/// Where a text's anchor point sits on the text.
enum class align_x { left, centre, right };
enum class align_y { top, middle, baseline, bottom };

struct font {
  double size = 10.0;
  bool bold = false;
};

class canvas {
 public:
  /// PNG figures have this many pixels per point (144 pixels per inch).
  static constexpr double png_pixels_per_point = 2.0;

  canvas() = default;
  canvas(canvas&&) = default;
  canvas& operator=(canvas&&) = default;

  /// Creates `path` for a figure of `width` by `height` points on a white
  /// ground; false with `error` set when the file cannot be created.
  bool open(const std::string& path, image_format format, double width, double height, std::string* error);
  /// The same, with the figure's bytes kept in memory instead of a file;
  /// after finish() they are in bytes().
  bool open_in_memory(image_format format, double width, double height, std::string* error);
  /// A canvas that writes no file, for measuring text before a figure's size
  /// is known; the same font settings as every figure.
  void open_scratch();
  /// Writes the figure out and closes the file; false with `error` set when
  /// drawing or writing failed.
  bool finish(std::string* error);

  /// The figure drawn by open_in_memory() and finish().
  const std::string& bytes() const { return sink_->memory; }

  double width() const { return width_; }
  double height() const { return height_; }
  image_format format() const { return format_; }
  /// The cairo context, for drawing that the primitives below do not cover.
  cairo_t* context() const { return context_.get(); }

  void line(point from, point to, const stroke& style);
  void polyline(const std::vector<point>& points, const stroke& style);
  void fill_rectangle(const rect& area, rgb colour);
  void stroke_rectangle(const rect& area, const stroke& style);
  void circle(point centre, double radius, const stroke& style);
  /// A filled disc without outline, `alpha` opaque (1 fully).
  void dot(point centre, double radius, rgb colour, double alpha = 1.0);
  /// A filled marker of `size` points across, outlined in a darker shade.
  void marker(point centre, marker_shape shape, double size, rgb colour);

  /// Width and height (ascent plus descent of the font) of `text`.
  size text_size(std::string_view text, const font& face);
  /// Draws `text` with its anchor at `at`, turned `angle` radians anticlockwise.
  void text(std::string_view text, point at, const font& face, rgb colour, align_x horizontal,
            align_y vertical, double angle = 0.0);

  /// Limits drawing to `area` until the returned guard goes.
  class clip_guard {
   public:
    clip_guard(canvas& target, const rect& area);
    ~clip_guard();
    clip_guard(const clip_guard&) = delete;
    clip_guard& operator=(const clip_guard&) = delete;

   private:
    cairo_t* context_;
  };

 private:
  struct surface_closer {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  struct context_closer {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
  };
  void select_font(const font& face);
  bool create_surface(std::string* error);
  void set_up_context();

  std::string path_;
  image_format format_ = image_format::svg;
  double width_ = 0.0;
  double height_ = 0.0;
  // The file outlives the surface that writes into it: members go in reverse order.
  file_handle file_;
  // Where cairo's stream goes: the file, or memory. Held apart so that the
  // address cairo keeps stays valid when the canvas is moved.
  struct output_sink {
    std::FILE* file = nullptr;
    bool in_memory = false;
    std::string memory;
  };
  std::unique_ptr<output_sink> sink_ = std::make_unique<output_sink>();
  std::unique_ptr<cairo_surface_t, surface_closer> surface_;
  std::unique_ptr<cairo_t, context_closer> context_;
};

}  // namespace tarvona::figure
