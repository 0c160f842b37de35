// Common-factor models fitted to a correlation matrix: minimum residual
// (unweighted least squares), maximum likelihood, iterated principal axes,
// principal components through the program's own extraction stage, and
// diagonally weighted or unweighted least squares on polychoric correlations.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

enum class fit_method { minres, ml, pa, pc, dwls, uls };

/// "minres", "ml", "pa", "pc", "dwls", "uls".
std::string_view fit_method_name(fit_method method);
/// The method a command-line name gives; false for an unknown name.
bool parse_fit_method(std::string_view name, fit_method& method);

/// An unrotated solution: loadings p x K, signed so that each column sums to
/// a positive number, factors in decreasing order of their sums of squares.
struct factor_fit {
  fit_method method = fit_method::minres;
  Eigen::MatrixXd loadings;
  Eigen::VectorXd communalities;  ///< row sums of squared loadings
  Eigen::VectorXd uniquenesses;   ///< 1 - communalities
  int iterations = 0;
  bool converged = true;
  std::vector<int> heywood;       ///< variables with a communality >= 1 or a uniqueness at its bound
};

/// Fits `factors` factors to the correlation matrix `r` (p x p, positive
/// definite, unit diagonal; the caller checks). Throws std::invalid_argument
/// when `factors` is not between 1 and p. dwls weighs each correlation's
/// residual by `weights` (p x p); uls weighs them alike.
factor_fit fit_factors(const Eigen::MatrixXd& r, int factors, fit_method method,
                       const Eigen::MatrixXd& weights = Eigen::MatrixXd());

}  // namespace tarvona
