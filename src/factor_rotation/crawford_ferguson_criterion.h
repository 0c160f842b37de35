// The Crawford-Ferguson family (Crawford and Ferguson 1970): a weighted sum
// of row complexity (products of squared loadings within a variable) and
// column complexity (products of squared loadings within a factor). kappa
// 0 is quartimax, 1/p varimax, K/(2p) equamax, when rotated orthogonally.
#pragma once

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Q = (1 - kappa)/4 tr(L2' L2 N) + kappa/4 tr(L2' M L2), L2 = L∘L,
/// N = 11' - I (K x K), M = 11' - I (p x p).
criterion_evaluation crawford_ferguson_criterion(const Eigen::MatrixXd& loadings, double kappa);

}  // namespace tarvona
