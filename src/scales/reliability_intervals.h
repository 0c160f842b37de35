// How sure the reliabilities are: bootstrap percentile intervals and
// standard errors of each scale's alpha and omega total and of the general
// factor's omega hierarchical and total.
#pragma once

#include <optional>
#include <vector>

namespace tarvona {

/// Unset where fewer than two replicates give the value.
struct value_interval {
  std::optional<double> lower;
  std::optional<double> upper;
  std::optional<double> standard_error;
};

struct scale_intervals {
  value_interval alpha;
  value_interval omega_total;
};

struct reliability_intervals {
  double level = 0.95;
  int replicates = 0;
  int left_out = 0;  ///< replicates whose scales could not be measured (an item constant in the draw)
  std::vector<scale_intervals> scales;  ///< in the order of the scales
  value_interval omega_h;               ///< of the general factor
  value_interval omega_total;
};

}  // namespace tarvona
