// The two-step maximum-likelihood estimate of one pair's polychoric
// correlation: the thresholds are held at their marginal values and rho
// maximises sum n_ab log P_ab(rho), P_ab being the bivariate normal
// probability of cell (a, b)'s rectangle. Empty cells add nothing (no
// continuity correction).
#pragma once

#include <vector>

namespace tarvona {

/// How far apart two successive values of rho may be when the search stops.
inline constexpr double rho_tolerance = 1e-10;

struct pair_estimate {
  double rho = 0.0;
  /// +1 or -1 when the likelihood rises all the way to that bound (a table
  /// whose counts all lie on a monotone path); rho is then the bound.
  int bound = 0;
  int iterations = 0;
};

/// The estimate for a rows x columns table (row-major counts) whose row and
/// column items have these interior thresholds (rows - 1 and columns - 1 of
/// them, increasing).
pair_estimate estimate_pair(const long long* counts, const std::vector<double>& row_thresholds,
                            const std::vector<double>& column_thresholds);

/// The log-likelihood of the table at rho, and its first and second
/// derivatives in rho (-infinity and 0, 0 when a counted cell has no
/// probability).
struct table_likelihood {
  double value = 0.0;
  double slope = 0.0;
  double curvature = 0.0;
};
table_likelihood table_log_likelihood(const long long* counts, const std::vector<double>& row_thresholds,
                                      const std::vector<double>& column_thresholds, double rho);

}  // namespace tarvona
