// How many factors to keep, from a correlation matrix: its eigenvalues,
// tarvona's eigenvalue-above-1 rule, parallel analysis (normal data
// simulated, or, for polychoric correlations, the items' own answers
// resampled item by item) and Velicer's MAP. tarvona-check reports all of
// it; tarvona-efa takes its default number of factors from the same
// function, so both suggest the same count for the same data.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <string>
#include <vector>

#include "factor_retention/minimum_average_partial.h"
#include "factor_retention/parallel_analysis.h"

namespace tarvona {

/// The iterations of parallel analysis for polychoric correlations when
/// none are given: each one estimates a whole polychoric matrix.
inline constexpr int resampled_iterations = 20;

struct retention_options {
  int iterations = 1000;  ///< of the parallel analysis
  double quantile = 0.95;
  std::uint64_t seed = 1;
  int threads = 1;        ///< the same counts for any number
  bool map = true;        ///< Velicer's MAP too
};

struct factor_counts {
  Eigen::VectorXd eigenvalues;          ///< of R, largest first
  Eigen::VectorXd reduced_eigenvalues;  ///< of R with SMCs on its diagonal; empty when singular
  int default_count = 0;                ///< tarvona's eigenvalue-above-1 rule
  parallel_result parallel;
  int parallel_components = 0;
  int parallel_factors = -1;  ///< -1: not computed (R singular)
  map_result map;
};

/// The ordinal items behind a polychoric matrix: `observations` answers of
/// each item, item after item, and the items' names (for errors).
struct item_columns {
  const std::vector<double>* values = nullptr;
  long long observations = 0;
  const std::vector<std::string>* names = nullptr;
};

/// The counts for `r` of `observations` observations; `smc` holds R's
/// squared multiple correlations, or nothing when R is singular. With
/// `items`, the parallel analysis resamples them (each item shuffled apart,
/// its own random stream per iteration) and takes their polychoric
/// matrices, as psych's fa.parallel(cor = "poly"); without, it simulates
/// normal data.
factor_counts count_factors(const Eigen::MatrixXd& r, const Eigen::VectorXd& smc, long long observations,
                            const retention_options& options, const item_columns* items = nullptr);

}  // namespace tarvona
