// Correlation matrices of random normal data: what the eigenvalues of a data
// set's correlation matrix would look like if its variables were unrelated.
#pragma once

#include <Eigen/Dense>

#include "factor_retention/random_stream.h"

namespace tarvona {

enum class simulation_method {
  /// n observations of p independent standard normals, correlated by the
  /// program's own co-moment updates: n * p normals per matrix.
  plain,
  /// The same distribution drawn directly: (n - 1) times the sample
  /// covariance matrix of n normal observations is Wishart with n - 1
  /// degrees of freedom, W = L L' with L lower triangular, L_jj^2 chi-square
  /// with n - 1 - j degrees of freedom (j from 0) and L_jk (k < j) standard
  /// normal (Bartlett's decomposition). R is W scaled to a unit diagonal.
  /// p(p - 1)/2 normals and p chi-squares per matrix, whatever n; needs
  /// n - p >= 2 (every chi-square with at least 2 degrees of freedom).
  wishart,
};

/// Whether the Wishart route can draw matrices of this size.
inline bool wishart_applies(int observations, int variables) { return observations - variables >= 2; }

/// One p x p correlation matrix of n random normal observations, drawn from
/// `stream`. The numbers are drawn row by row of the data (plain), or row by
/// row of L, each row's normals before its diagonal (wishart).
Eigen::MatrixXd simulated_correlation(random_stream& stream, int observations, int variables,
                                      simulation_method method);

}  // namespace tarvona
