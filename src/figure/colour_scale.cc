/*
 * Maps a signed value onto eleven colour stops by linear interpolation between neighbouring stops,
 * with the value's fraction of ±limit clamped to the ends.
 */
#include "figure/colour_scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarvona::figure {
namespace {

rgb from_hex(unsigned value) {
  return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// RdBu from strongest blue (at -limit) through white (0) to strongest red (+limit).
constexpr unsigned stops[] = {0x053061, 0x2166ac, 0x4393c3, 0x92c5de, 0xd1e5f0, 0xf7f7f7,
                              0xfddbc7, 0xf4a582, 0xd6604d, 0xb2182b, 0x67001f};

}  // namespace

// A zero or negative limit falls back to 1, so the division below never divides by zero.
diverging_scale::diverging_scale(double limit) : limit_(limit > 0 ? limit : 1.0) {}

rgb diverging_scale::operator()(double value) const {
  const double last = static_cast<double>(std::size(stops) - 1);
  // For value = limit/2, position = (0.5 + 1) / 2 × 10 = 7.5, which mixes stops 7 and 8 halfway.
  const double position = std::clamp((value / limit_ + 1.0) / 2.0, 0.0, 1.0) * last;
  // At +limit the position is exactly 10; capping `lower` at 9 with t = 1 returns the last stop
  // without reading past the table.
  const std::size_t lower = std::min(static_cast<std::size_t>(position), std::size(stops) - 2);
  return mix(from_hex(stops[lower]), from_hex(stops[lower + 1]), position - static_cast<double>(lower));
}

}  // namespace tarvona::figure
