// Varimax (Kaiser 1958) as a criterion to minimise: minus a quarter of the
// sum over factors of the variance of the squared loadings, times p.
#pragma once

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Q = -1/4 ||L2 - 1 mean(L2)||^2, L2 = L∘L with column means mean(L2).
criterion_evaluation varimax_criterion(const Eigen::MatrixXd& loadings);

}  // namespace tarvona
