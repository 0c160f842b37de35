// Weighted least squares factoring of a correlation matrix: the loadings L
// (p x K) that minimise sum over i < j of w_ij (r_ij - (L L')_ij)^2, the
// diagonal left to the uniquenesses. With the weights of the correlations'
// asymptotic variances (1 / Gamma_ij,ij) this is diagonally weighted least
// squares on a polychoric matrix; with unit weights, unweighted.
//
// Minimised by Levenberg-Marquardt steps from the minres solution (the
// unweighted minimum, a close start): the criterion's rotational freedom
// leaves the normal equations singular, and the damping keeps the steps
// defined. Heywood cases are not bounded: a uniqueness may fall below 0,
// as lavaan's estimates may.
#pragma once

#include <Eigen/Dense>

#include "factor_model/factor_fit.h"

namespace tarvona {

/// The unaligned fit; `weights` p x p symmetric, positive off the diagonal
/// (the diagonal is not used).
factor_fit fit_weighted_least_squares(const Eigen::MatrixXd& r, const Eigen::MatrixXd& weights, int factors);

/// The criterion at `loadings`.
double weighted_least_squares_value(const Eigen::MatrixXd& r, const Eigen::MatrixXd& weights,
                                    const Eigen::MatrixXd& loadings);

}  // namespace tarvona
