// Robust (sandwich) standard errors of an obliquely rotated factor solution
// fitted by diagonally weighted or unweighted least squares to polychoric
// correlations, as lavaan's standardizedSolution() gives them for efa().
//
// The parameters are the rotated loadings and the factor correlations; the
// rotation is what identifies them: at the rotated solution the criterion
// Q is stationary, offdiag(L' dQ/dL Phi^-1) = 0 (K(K - 1) constraints). With
// Delta = d sigma / d parameters, H = Delta' W Delta, C the constraints'
// Jacobian and P the parameters' block of [H C'; C 0]^-1, the covariance of
// the estimates is P (Delta' W Gamma W Delta) P / (N - 1). The items' variances
// are 1 by construction, so the standardised solution's errors are these.
#pragma once

#include <Eigen/Dense>

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

struct rotated_standard_errors {
  Eigen::MatrixXd loadings;  ///< p x K
  Eigen::MatrixXd phi;       ///< K x K, 0 on the diagonal
};

/// The errors of `pattern` (p x K) and `phi` rotated by `criterion` (unset
/// for one factor), from the correlation weights `weights` and their
/// asymptotic covariance `gamma` (P x P, N times), pairs (1,2), (1,3), ...
rotated_standard_errors least_squares_standard_errors(const Eigen::MatrixXd& pattern, const Eigen::MatrixXd& phi,
                                                      const rotation_criterion& criterion,
                                                      const Eigen::VectorXd& weights, const Eigen::MatrixXd& gamma,
                                                      long long observations);

}  // namespace tarvona
