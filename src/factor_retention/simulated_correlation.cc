/*
 * Draws one correlation matrix of unrelated normal variables by one of two routes on the same
 * stream: plain generates the raw observations and scales the co-moments that add_observation
 * accumulates, while wishart builds Bartlett's factor L, forms W = L L' and scales that. Both
 * return a symmetric matrix with an exact unit diagonal, and the order in which each consumes the
 * stream fixes the numbers for a given seed and iteration.
 */
#include "factor_retention/simulated_correlation.h"

#include <cmath>
#include <vector>

#include "association/streaming_moments.h"

namespace tarvona {

namespace {

Eigen::MatrixXd plain_correlation(random_stream& stream, int observations, int variables) {
  const std::size_t p = static_cast<std::size_t>(variables);
  std::vector<double> values(p);
  std::vector<double> means(p, 0.0);
  std::vector<double> comoments(p * p, 0.0);
  for (long long count = 1; count <= observations; ++count) {
    // All p normals of one observation are drawn before the next observation, so reordering these
    // loops would change every matrix drawn from a given stream.
    for (double& value : values) value = stream.normal();
    add_observation(count, variables, values.data(), means.data(), comoments.data());
  }
  Eigen::MatrixXd r(variables, variables);
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t k = j; k < p; ++k) {
      // Only entries with k >= j are read, and each value is mirrored into both triangles.
      const double value = comoments[j * p + k] / std::sqrt(comoments[j * p + j] * comoments[k * p + k]);
      r(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)) = value;
      r(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(j)) = value;
    }
    // The diagonal is set to exactly 1 instead of the computed ratio, which rounding could leave
    // slightly off.
    r(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(j)) = 1.0;
  }
  return r;
}

Eigen::MatrixXd wishart_correlation(random_stream& stream, int observations, int variables) {
  const Eigen::Index p = variables;
  Eigen::MatrixXd lower = Eigen::MatrixXd::Zero(p, p);
  for (Eigen::Index j = 0; j < p; ++j) {
    for (Eigen::Index k = 0; k < j; ++k) lower(j, k) = stream.normal();
    // The degrees fall by one per row: with n = 10 and p = 3 they are 9, 8 and 7, the last being n
    // - p, which wishart_applies requires to be at least 2.
    lower(j, j) = std::sqrt(stream.chi_square(static_cast<double>(observations - 1 - j)));
  }
  // W = L L', entry by entry over the shared columns of two rows.
  Eigen::MatrixXd w(p, p);
  for (Eigen::Index j = 0; j < p; ++j) {
    for (Eigen::Index k = 0; k <= j; ++k) {
      double sum = 0.0;
      // Row k of L is zero beyond column k, so the sum stops at c = k; only the lower triangle of
      // w is filled.
      for (Eigen::Index c = 0; c <= k; ++c) sum += lower(j, c) * lower(k, c);
      w(j, k) = sum;
    }
  }
  Eigen::MatrixXd r(p, p);
  for (Eigen::Index j = 0; j < p; ++j) {
    for (Eigen::Index k = 0; k < j; ++k) {
      // Reads only the lower triangle of w, the only part filled above.
      const double value = w(j, k) / std::sqrt(w(j, j) * w(k, k));
      r(j, k) = value;
      r(k, j) = value;
    }
    r(j, j) = 1.0;
  }
  return r;
}

}  // namespace

Eigen::MatrixXd simulated_correlation(random_stream& stream, int observations, int variables,
                                      simulation_method method) {
  // Any method other than wishart takes the plain route.
  return method == simulation_method::wishart ? wishart_correlation(stream, observations, variables)
                                              : plain_correlation(stream, observations, variables);
}

}  // namespace tarvona
