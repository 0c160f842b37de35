// How sure the estimates of a factor solution are: an interval and a
// standard error beside each loading, factor correlation, communality and
// fit index, with how they were found (bootstrap percentiles) and from how
// many replicates.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

namespace tarvona {

/// Intervals and standard errors of the entries of a matrix (a vector is a
/// matrix of one column).
struct matrix_intervals {
  Eigen::MatrixXd lower;
  Eigen::MatrixXd upper;
  Eigen::MatrixXd standard_errors;
};

/// The interval and standard error of a fit index; unset where fewer than two
/// replicates define the index.
struct index_interval {
  std::string name;  ///< as the JSON's fit object names it: "chi_square", "rmsea", ...
  std::optional<double> lower;
  std::optional<double> upper;
  std::optional<double> standard_error;
};

struct solution_intervals {
  double level = 0.95;
  std::string method;        ///< "percentile bootstrap"
  int replicates = 0;        ///< drawn
  int left_out = 0;          ///< of them: not_converged + not_aligned + failed
  int not_converged = 0;     ///< the fit or the rotation did not converge
  int not_aligned = 0;       ///< no one-to-one match of the factors by congruence
  int failed = 0;            ///< the correlations could not be factored (a constant item, not positive definite)
  matrix_intervals loadings;       ///< p x K, of the rotated pattern
  matrix_intervals phi;            ///< K x K
  matrix_intervals communalities;  ///< p x 1
  std::vector<index_interval> fit; ///< chi_square, rmsea, tli, cfi, rmsr, bic
};

}  // namespace tarvona
