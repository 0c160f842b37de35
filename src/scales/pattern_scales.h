// Scales from a factor pattern: each variable joins the factor on which its
// absolute loading is largest (the first such factor on ties, as the
// program's sorted pattern groups them), if that loading reaches the
// minimum; it is reversed when the loading is negative. A factor's sign is
// arbitrary, and the program's varimax leaves some factors with every
// loading negative: a factor whose loadings sum to a negative number is
// turned first, as tarvona-efa signs its factors, so that only the items
// that go against their factor are reversed.
#pragma once

#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "scales/scale_keys.h"

namespace tarvona {

struct pattern_scales {
  std::vector<scale_key> scales;   ///< named by the pattern's factor labels, in factor order
  std::vector<int> below_minimum;  ///< variables whose largest |loading| is below the minimum
  /// Factors that gathered a single item, which is left out, as "Factor2 (PAY)".
  std::vector<std::string> single_item_factors;
  std::vector<std::string> turned_factors;  ///< factors whose signs were turned
};

/// The scales of `pattern` (variables x factors, read from `pattern_file`),
/// whose row labels must be variables of the data set (`labels`, compared as
/// the program reads labels: cut to 10 bytes). Throws scales_error for a
/// row that names no variable and when no factor gathers two items.
pattern_scales scales_from_pattern(const matrix& pattern, const std::string& pattern_file,
                                   const std::vector<std::string>& labels, double min_loading);

}  // namespace tarvona
