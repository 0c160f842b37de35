/*
 * Colour arithmetic for figures: linear mixing of channels, rounding to 8-bit steps, and relative
 * luminance after sRGB linearisation. That luminance picks black or white text for a ground, and a
 * fixed ten-entry table supplies category colours.
 */
#include "figure/colour.h"

#include <cmath>

namespace tarvona::figure {

// `t` is not clamped, so values outside 0 to 1 extrapolate past either end.
rgb mix(const rgb& from, const rgb& to, double t) {
  return {from.red + (to.red - from.red) * t, from.green + (to.green - from.green) * t,
          from.blue + (to.blue - from.blue) * t};
}

// For example, 0.5 gives 127.5, which rounds to 128 and returns 128/255.
rgb quantised(const rgb& colour) {
  const auto step = [](double channel) { return std::round(channel * 255.0) / 255.0; };
  return {step(colour.red), step(colour.green), step(colour.blue)};
}

double luminance(const rgb& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

rgb text_colour_on(const rgb& ground) {
  // Black and white text have equal contrast where the ground's luminance is
  // about 0.18; above it black reads better.
  return luminance(ground) > 0.18 ? colours::text : colours::white;
}

rgb category_colour(std::size_t index) {
  static constexpr unsigned palette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                         0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
  // Index 10 wraps to colour 0. Each entry packs red, green and blue as the high, middle and low
  // bytes.
  const unsigned value = palette[index % 10];
  return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

}  // namespace tarvona::figure
