// Horn's parallel analysis (Horn 1965): the eigenvalues of the data's
// correlation matrix against a quantile of the eigenvalues of correlation
// matrices of random normal data of the same size, for principal components
// (eigenvalues of R) and for common factors (eigenvalues of R with squared
// multiple correlations on the diagonal, for the data and for every
// simulated matrix alike).
//
// Iterations run on several threads, but each draws from its own random
// stream (random_stream: seed and iteration number) and stores its
// eigenvalues at its own place; the quantiles are taken after all are done.
// The thread count therefore never changes a bit of the result.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <vector>

#include "factor_retention/simulated_correlation.h"

namespace tarvona {

struct parallel_settings {
  int observations = 0;
  int variables = 0;
  int iterations = 1000;
  double quantile = 0.95;
  std::uint64_t seed = 1;
  int threads = 1;
  bool factors = true;  ///< also the reduced matrices' eigenvalues
};

/// Every iteration's eigenvalues, largest first: iteration i's come at
/// i * variables.
struct simulated_eigenvalues {
  std::vector<double> components;
  std::vector<double> factors;  ///< empty unless settings.factors
};

/// Runs the iterations with this method.
simulated_eigenvalues simulate_eigenvalues(const parallel_settings& settings, simulation_method method);

/// The quantile of `values` (sorted in place) by linear interpolation
/// between order statistics: with h = (N - 1) q, x[floor h] + (h - floor h)
/// (x[floor h + 1] - x[floor h]), as R's and numpy's default (type 7).
double sample_quantile(std::vector<double>& values, double q);

struct parallel_result {
  simulation_method method = simulation_method::plain;
  Eigen::VectorXd components;  ///< the quantile at each position
  Eigen::VectorXd factors;     ///< empty unless settings.factors
};

/// The quantiles of the simulated eigenvalues at each position, drawn by
/// the Wishart route where it applies and plainly otherwise.
parallel_result parallel_analysis(const parallel_settings& settings);

/// The quantiles of simulated eigenvalues at each position.
Eigen::VectorXd position_quantiles(const std::vector<double>& eigenvalues, int variables, double q);

}  // namespace tarvona
