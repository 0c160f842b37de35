// Colours of figures: the named colours the charts use, a palette for
// categories (series, classes) and the text colour that stays readable on a
// given ground.
#pragma once

#include <cstddef>

namespace tarvona::figure {

/// A colour with red, green and blue in [0, 1].
struct rgb {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  bool operator==(const rgb&) const = default;
};

/// `from` moved the fraction `t` (0 to 1) of the way to `to`.
rgb mix(const rgb& from, const rgb& to, double t);
/// The colour as 8-bit channels would hold it, rounded to the nearest step.
rgb quantised(const rgb& colour);
/// Relative luminance (0 black, 1 white) of the colour.
double luminance(const rgb& colour);
/// Black or white, whichever reads better on `ground`.
rgb text_colour_on(const rgb& ground);

namespace colours {
inline constexpr rgb black{0, 0, 0};
inline constexpr rgb white{1, 1, 1};
inline constexpr rgb text{0.1, 0.1, 0.1};
inline constexpr rgb axis{0.25, 0.25, 0.25};
inline constexpr rgb grid{0.9, 0.9, 0.9};
inline constexpr rgb reference{0.55, 0.55, 0.55};
}  // namespace colours

/// Colour number `index` of a palette of ten distinct colours for categories
/// (matplotlib's default cycle); it repeats after ten.
rgb category_colour(std::size_t index);

}  // namespace tarvona::figure
