// Reading back a PNG figure in tests: its size, the colour of a pixel, and
// whether anything but the white ground was drawn in a region.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "figure/colour.h"

namespace tarvona::testing {

class png_probe {
 public:
  explicit png_probe(const std::string& path)
      : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}

  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }

  /// The colour of the pixel at column x, row y, as 0xRRGGBB.
  unsigned pixel(int x, int y) const {
    cairo_surface_flush(surface_.get());
    const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                               static_cast<long>(y) * cairo_image_surface_get_stride(surface_.get());
    std::uint32_t value = 0;
    std::memcpy(&value, row + 4 * x, 4);
    return value & 0xffffff;
  }
  /// The pixel at the point (x, y) of a figure drawn at `scale` pixels per point.
  unsigned pixel_at_point(double x, double y, double scale) const {
    return pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
  }
  /// The number of pixels that are not white in the rectangle.
  long inked_pixels(int x0, int y0, int x1, int y1) const {
    long count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) count += pixel(x, y) != 0xffffff;
    }
    return count;
  }
  long inked_pixels() const { return inked_pixels(0, 0, width(), height()); }
  /// The number of pixels that are not white within `margin` pixels of an
  /// edge: a title, label or legend cut at the edge shows here.
  long inked_pixels_in_margin(int margin) const {
    const int w = width();
    const int h = height();
    return inked_pixels(0, 0, w, margin) + inked_pixels(0, h - margin, w, h) + inked_pixels(0, 0, margin, h) +
           inked_pixels(w - margin, 0, w, h);
  }

 private:
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

/// 0xRRGGBB of a colour, as an 8-bit PNG stores it.
inline unsigned hex_of(const figure::rgb& colour) {
  const figure::rgb stepped = figure::quantised(colour);
  const auto channel = [](double value) { return static_cast<unsigned>(value * 255.0 + 0.5); };
  return channel(stepped.red) << 16 | channel(stepped.green) << 8 | channel(stepped.blue);
}

}  // namespace tarvona::testing
