// "Nice" axis ticks: steps of 1, 2 or 5 times a power of ten, the one whose
// ticks covering a range come nearest to the wanted number, and their labels,
// all with the same number of decimals.
//
//   nice_ticks(0.0, 7.3, 6) gives 0, 2, 4, 6, 8 with labels "0" ... "8";
//   nice_ticks(-0.62, 0.91, 6) gives -1.0, -0.5, 0.0, 0.5, 1.0.
#pragma once

#include <string>
#include <vector>

namespace tarvona::figure {

struct tick_set {
  double step = 1.0;
  int decimals = 0;  ///< decimals every label shows
  std::vector<double> values;
  std::vector<std::string> labels;
  double first() const { return values.front(); }
  double last() const { return values.back(); }
};

/// Ticks whose span covers [low, high] (low <= high), about `wanted` of them, the first at or below `low` and
/// the last at or above `high`. An empty or zero range is widened around its value.
tick_set nice_ticks(double low, double high, int wanted = 6);
/// As nice_ticks, but the step is a whole number (for counts and factor numbers).
tick_set whole_number_ticks(double low, double high, int wanted = 6);
/// The text of a tick value with this many decimals; never "-0".
std::string tick_label(double value, int decimals);

}  // namespace tarvona::figure
