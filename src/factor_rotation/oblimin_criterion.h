// The oblimin family (Jennrich 2002): the sum over variables of the
// products of squared loadings on different factors, with gamma subtracting
// a multiple of the column means. gamma = 0 is quartimin.
#pragma once

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Q = 1/4 sum_ij L2_ij X_ij with X = (I - gamma/p 11') L2 (11' - I), L2 = L∘L.
criterion_evaluation oblimin_criterion(const Eigen::MatrixXd& loadings, double gamma);

}  // namespace tarvona
