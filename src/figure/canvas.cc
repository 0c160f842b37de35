/*
 * Implements the canvas on cairo. open() or open_in_memory() records the figure's size and format,
 * points a heap-held output sink at a file or at a string, and creates a surface whose stream
 * callback writes through that sink. Every drawing call then goes to one cairo context set up with
 * fixed font options. finish() encodes or finishes the surface, closes the file and turns cairo
 * and stdio failures into messages. open_scratch() gives a context with no output, for measuring
 * text, and the free functions map format names and file extensions to image formats.
 */
#include "figure/canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tarvona::figure {
namespace {

// Cairo and fontconfig keep the fonts they have used in caches for the life
// of the process. They are released at exit, after every canvas is gone, so
// that a leak checker reports only real leaks.
struct font_caches_released_at_exit {
  ~font_caches_released_at_exit() {
    cairo_debug_reset_static_data();
    FcFini();
  }
} font_caches;

// cairo's stream callback: `closure` is the sink pointer passed when the surface was created. A
// short fwrite becomes CAIRO_STATUS_WRITE_ERROR, which finish() reports as "cannot write" rather
// than "cannot draw".
template <typename Sink>
cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  Sink* sink = static_cast<Sink*>(closure);
  if (sink->in_memory) {
    sink->memory.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }
  return std::fwrite(data, 1, length, sink->file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// ASCII-only case folding, so the result does not depend on the C locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void set_colour(cairo_t* context, const rgb& colour) {
  cairo_set_source_rgb(context, colour.red, colour.green, colour.blue);
}

void apply(cairo_t* context, const stroke& style) {
  set_colour(context, style.colour);
  cairo_set_line_width(context, style.width);
  if (style.dashed) {
    const double dashes[] = {4.0 * style.width, 3.0 * style.width};
    cairo_set_dash(context, dashes, 2, 0.0);
  } else {
    cairo_set_dash(context, nullptr, 0, 0.0);
  }
}

}  // namespace

// Matching ignores case, so "SVG" and "Svg" both fold to "svg". On failure `*format` is left as it
// was.
bool parse_image_format(std::string_view name, image_format* format) {
  std::string folded;
  for (char c : name) folded += lower(c);
  if (folded == "svg") {
    *format = image_format::svg;
  } else if (folded == "png") {
    *format = image_format::png;
  } else if (folded == "pdf") {
    *format = image_format::pdf;
  } else {
    return false;
  }
  return true;
}

// Only a dot after the last slash counts: "out.d/scree" has no extension and fails, and "scree."
// yields an empty name that parse_image_format rejects. The npos test comes first, so `dot + 1` is
// never taken from npos.
bool image_format_of_path(const std::string& path, image_format* format, std::string* error) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      !parse_image_format(std::string_view(path).substr(dot + 1), format)) {
    *error = "cannot tell the image format of " + path + " (use .svg, .png or .pdf)";
    return false;
  }
  return true;
}

std::string_view extension_of(image_format format) {
  switch (format) {
    case image_format::svg:
      return "svg";
    case image_format::png:
      return "png";
    case image_format::pdf:
      return "pdf";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

bool canvas::open(const std::string& path, image_format format, double width, double height,
                  std::string* error) {
  // The context goes before the surface it draws on, and both go before the file and sink are
  // replaced.
  context_.reset();
  surface_.reset();
  path_ = path;
  format_ = format;
  width_ = width;
  height_ = height;
  file_ = open_file(path, "wb");
  if (!file_) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  *sink_ = output_sink{file_.get(), false, {}};
  return create_surface(error);
}

bool canvas::open_in_memory(image_format format, double width, double height, std::string* error) {
  context_.reset();
  surface_.reset();
  file_.reset();
  // Stands in for a file name in error messages.
  path_ = "the figure";
  format_ = format;
  width_ = width;
  height_ = height;
  *sink_ = output_sink{nullptr, true, {}};
  return create_surface(error);
}

bool canvas::create_surface(std::string* error) {
  switch (format_) {
    case image_format::svg:
      // SVG and PDF surfaces send their bytes through write_out, so a write failure shows up in
      // the surface status.
      surface_.reset(cairo_svg_surface_create_for_stream(write_out<output_sink>, sink_.get(), width_, height_));
      break;
    case image_format::pdf:
      surface_.reset(cairo_pdf_surface_create_for_stream(write_out<output_sink>, sink_.get(), width_, height_));
      // A fixed creation date keeps the same figure the same bytes.
      cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00");
      cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "Tarvona");
      break;
    // PNG is a pixel buffer written only in finish(); a 480 by 360 point figure becomes 960 by 720
    // pixels.
    case image_format::png:
      surface_.reset(cairo_image_surface_create(
          CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(width_ * png_pixels_per_point)),
          static_cast<int>(std::lround(height_ * png_pixels_per_point))));
      break;
  }
  // cairo returns an error surface rather than null on failure, so its status is the test.
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
    *error = "cannot draw " + path_ + ": " + cairo_status_to_string(cairo_surface_status(surface_.get()));
    return false;
  }
  set_up_context();
  // Every figure starts on an opaque white ground, which for PNG replaces the transparent pixels
  // of a new image surface.
  fill_rectangle({0, 0, width_, height_}, colours::white);
  return true;
}

// A 1 by 1 surface with no file and no in-memory sink: set_up_context skips the PNG scale, and
// finish() refuses it as "no figure is open".
void canvas::open_scratch() {
  context_.reset();
  surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  file_.reset();
  *sink_ = output_sink{};
  path_.clear();
  format_ = image_format::png;
  width_ = height_ = 1.0;
  set_up_context();
}

void canvas::set_up_context() {
  context_.reset(cairo_create(surface_.get()));
  // Only PNG output is scaled, so drawing code always works in points and each point covers two
  // pixels.
  if (format_ == image_format::png && (file_ || sink_->in_memory)) {
    cairo_scale(context_.get(), png_pixels_per_point, png_pixels_per_point);
  }
  // Unhinted outlines and metrics: text measures the same in every format and
  // on every machine, whatever the local font configuration asks for.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // cairo copies the options, so they can be destroyed right away.
  cairo_set_font_options(context_.get(), options);
  cairo_font_options_destroy(options);
  cairo_set_line_join(context_.get(), CAIRO_LINE_JOIN_ROUND);
}

// Order matters: the context status is read before the context goes, PNG is encoded only after a
// flush, and finishing the surface sends the last SVG or PDF bytes through the sink before its
// status is read.
bool canvas::finish(std::string* error) {
  if (!context_ || (!file_ && !sink_->in_memory)) {
    *error = "no figure is open";
    return false;
  }
  cairo_status_t status = cairo_status(context_.get());
  context_.reset();
  if (status == CAIRO_STATUS_SUCCESS && format_ == image_format::png) {
    cairo_surface_flush(surface_.get());
    status = cairo_surface_write_to_png_stream(surface_.get(), write_out<output_sink>, sink_.get());
  }
  cairo_surface_finish(surface_.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_.get());
  surface_.reset();
  if (sink_->in_memory) {
    // The bytes stay in `memory` for bytes(); with the context already gone, a second finish()
    // fails the first check.
    sink_->in_memory = false;
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *error = "cannot draw " + path_ + ": " + cairo_status_to_string(status);
    return false;
  }
  const bool written = std::ferror(file_.get()) == 0;
  // errno is taken before fclose can change it; when it is 0, EIO is reported instead.
  const int write_errno = errno;
  // The handle is released so the file_handle does not close the file a second time. Write
  // failures are reported ahead of drawing failures.
  const bool closed = std::fclose(file_.release()) == 0;
  if (status == CAIRO_STATUS_WRITE_ERROR || !written || !closed) {
    *error = "cannot write " + path_ + ": " + std::strerror(write_errno ? write_errno : EIO);
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot draw " + path_ + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

void canvas::line(point from, point to, const stroke& style) { polyline({from, to}, style); }

void canvas::polyline(const std::vector<point>& points, const stroke& style) {
  // A single point has nothing to stroke.
  if (points.size() < 2) return;
  cairo_t* c = context_.get();
  // A fresh path keeps a leftover current point from joining the first point; cairo_line_to on an
  // empty path acts as a move.
  cairo_new_path(c);
  for (const point& p : points) cairo_line_to(c, p.x, p.y);
  apply(c, style);
  cairo_stroke(c);
}

void canvas::fill_rectangle(const rect& area, rgb colour) {
  cairo_t* c = context_.get();
  cairo_rectangle(c, area.x, area.y, area.width, area.height);
  set_colour(c, colour);
  cairo_fill(c);
}

void canvas::stroke_rectangle(const rect& area, const stroke& style) {
  cairo_t* c = context_.get();
  cairo_rectangle(c, area.x, area.y, area.width, area.height);
  apply(c, style);
  cairo_stroke(c);
}

void canvas::circle(point centre, double radius, const stroke& style) {
  cairo_t* c = context_.get();
  cairo_new_path(c);
  cairo_arc(c, centre.x, centre.y, radius, 0.0, 2 * std::numbers::pi);
  apply(c, style);
  cairo_stroke(c);
}

void canvas::dot(point centre, double radius, rgb colour, double alpha) {
  cairo_t* c = context_.get();
  cairo_new_path(c);
  cairo_arc(c, centre.x, centre.y, radius, 0.0, 2 * std::numbers::pi);
  cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, alpha);
  cairo_fill(c);
}

// `r` is half the size. The square's side is 1.8r, the triangle's apex 1.1r above the centre, and
// the diamond 1.2r tall each way. fill_preserve keeps the path for the outline, drawn 0.6 wide in
// the colour moved 35% towards black.
void canvas::marker(point centre, marker_shape shape, double size, rgb colour) {
  cairo_t* c = context_.get();
  const double r = size / 2;
  cairo_new_path(c);
  switch (shape) {
    case marker_shape::circle:
      cairo_arc(c, centre.x, centre.y, r, 0.0, 2 * std::numbers::pi);
      break;
    case marker_shape::square:
      cairo_rectangle(c, centre.x - r * 0.9, centre.y - r * 0.9, r * 1.8, r * 1.8);
      break;
    case marker_shape::triangle:
      cairo_move_to(c, centre.x, centre.y - r * 1.1);
      cairo_line_to(c, centre.x + r, centre.y + r * 0.8);
      cairo_line_to(c, centre.x - r, centre.y + r * 0.8);
      cairo_close_path(c);
      break;
    case marker_shape::diamond:
      cairo_move_to(c, centre.x, centre.y - r * 1.2);
      cairo_line_to(c, centre.x + r, centre.y);
      cairo_line_to(c, centre.x, centre.y + r * 1.2);
      cairo_line_to(c, centre.x - r, centre.y);
      cairo_close_path(c);
      break;
  }
  set_colour(c, colour);
  cairo_fill_preserve(c);
  apply(c, {.colour = mix(colour, colours::black, 0.35), .width = 0.6});
  cairo_stroke(c);
}

void canvas::select_font(const font& face) {
  cairo_t* c = context_.get();
  cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         face.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, face.size);
}

// The width is the advance, not the ink box. The height comes from the font, not the string, so
// "a" and "Ag" measure equally tall and labels line up. The copy supplies the terminating NUL
// cairo needs.
size canvas::text_size(std::string_view text, const font& face) {
  select_font(face);
  const std::string owned(text);
  cairo_text_extents_t extents;
  cairo_text_extents(context_.get(), owned.c_str(), &extents);
  cairo_font_extents_t font_extents;
  cairo_font_extents(context_.get(), &font_extents);
  return {extents.x_advance, font_extents.ascent + font_extents.descent};
}

// `dy` moves from the anchor to the baseline: top drops by the ascent, and middle drops by half of
// ascent minus descent, which centres the text between its ascent and descent.
void canvas::text(std::string_view text, point at, const font& face, rgb colour, align_x horizontal,
                  align_y vertical, double angle) {
  const size extent = text_size(text, face);
  cairo_t* c = context_.get();
  cairo_font_extents_t font_extents;
  cairo_font_extents(c, &font_extents);
  double dx = 0.0;
  if (horizontal == align_x::centre) dx = -extent.width / 2;
  if (horizontal == align_x::right) dx = -extent.width;
  double dy = 0.0;  // from the anchor down to the baseline
  switch (vertical) {
    case align_y::top:
      dy = font_extents.ascent;
      break;
    case align_y::middle:
      dy = (font_extents.ascent - font_extents.descent) / 2;
      break;
    case align_y::baseline:
      break;
    case align_y::bottom:
      dy = -font_extents.descent;
      break;
  }
  const std::string owned(text);
  cairo_save(c);
  cairo_translate(c, at.x, at.y);
  // y grows downwards, so rotating by -angle turns the text anticlockwise on the page. The offsets
  // are applied after rotating, so alignment follows the text's own direction.
  cairo_rotate(c, -angle);
  cairo_move_to(c, dx, dy);
  set_colour(c, colour);
  cairo_show_text(c, owned.c_str());
  cairo_restore(c);
}

// The save comes before the clip, so the destructor's restore removes the clip along with any
// other state set meanwhile. Guards nest on cairo's save stack and must end in reverse order.
canvas::clip_guard::clip_guard(canvas& target, const rect& area) : context_(target.context()) {
  cairo_save(context_);
  cairo_rectangle(context_, area.x, area.y, area.width, area.height);
  cairo_clip(context_);
}

canvas::clip_guard::~clip_guard() { cairo_restore(context_); }

}  // namespace tarvona::figure
