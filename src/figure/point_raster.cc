/*
 * Keeps a float RGB image of a page area, starting white, and blends anti-aliased discs into it
 * one at a time. draw converts the floats into a cairo image surface and paints it clipped to the
 * area and scaled back down to page units, so the layer's cost depends on its pixel count, not on
 * how many dots went in.
 */
#include "figure/point_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tarvona::figure {

// Pixel counts round up and are at least 1, so even a zero-sized area has one pixel; each pixel
// holds three floats, all 1.0 (white).
point_raster::point_raster(const rect& area, double pixels_per_point)
    : area_(area),
      scale_(pixels_per_point),
      width_(std::max(1, static_cast<int>(std::ceil(area.width * pixels_per_point)))),
      height_(std::max(1, static_cast<int>(std::ceil(area.height * pixels_per_point)))),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 1.0f) {}

void point_raster::add(point centre, double radius, const rgb& colour, double alpha) {
  // A dot with a non-finite centre is dropped without any trace.
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
  const double cx = (centre.x - area_.x) * scale_;
  const double cy = (centre.y - area_.y) * scale_;
  const double r = radius * scale_;
  // The box reaches one pixel beyond the radius for the soft rim and is clamped to the image; for
  // a dot wholly outside, the range is empty and the loops do nothing.
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - r - 1)));
  const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(cx + r + 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - r - 1)));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(cy + r + 1)));
  const float channel[3] = {static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue)};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Pixel centres at half-integers; coverage falls off over one pixel at the rim.
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      // Example with r = 2 pixels: a pixel centre 1.5 away gets full coverage, one 2 away gets
      // 0.5, and one 2.5 away gets 0 and is skipped.
      const double coverage = std::clamp(r + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      if (coverage <= 0.0) continue;
      const float a = static_cast<float>(coverage * alpha);
      float* pixel = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 3];
      // Linear blend toward the dot's colour by coverage times alpha: a white pixel fully covered
      // by a black dot of alpha 0.5 becomes 0.5, and a second such dot makes it 0.25.
      for (int c = 0; c < 3; ++c) pixel[c] += (channel[c] - pixel[c]) * a;
    }
  }
}

void point_raster::draw(canvas& target) const {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_), cairo_surface_destroy);
  // Cairo needs a flush before its pixel data is written directly, and mark_dirty afterwards.
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const float* pixel = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 3];
      const auto byte = [](float value) {
        // Clamped to [0, 1] and rounded to the nearest of 0 to 255.
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      };
      // In CAIRO_FORMAT_RGB24 each pixel is one 32-bit word: red in bits 16 to 23, green in 8 to
      // 15, blue in 0 to 7; the top byte is unused.
      row[x] = byte(pixel[0]) << 16 | byte(pixel[1]) << 8 | byte(pixel[2]);
    }
  }
  cairo_surface_mark_dirty(image.get());
  cairo_t* c = target.context();
  cairo_save(c);
  cairo_rectangle(c, area_.x, area_.y, area_.width, area_.height);
  cairo_clip(c);
  cairo_translate(c, area_.x, area_.y);
  // Scaling by 1/scale_ makes one image pixel cover 1/scale_ points, so the image fills exactly
  // the area it was built for.
  cairo_scale(c, 1.0 / scale_, 1.0 / scale_);
  cairo_set_source_surface(c, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
  cairo_paint(c);
  // Restores the clip and transform set above, so later drawing on the canvas is not affected.
  cairo_restore(c);
}

}  // namespace tarvona::figure
