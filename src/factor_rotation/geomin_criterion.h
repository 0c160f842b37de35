// Geomin (Yates 1987; Browne 2001): the sum over variables of the geometric
// mean of their squared loadings, each raised by epsilon so that a single
// zero loading does not make the criterion flat. It has local minima, which
// is what random starts are for. Uses std::log and std::exp from the C
// library, whose last bit may differ between library versions.
#pragma once

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Q = sum_i (prod_j (L_ij^2 + epsilon))^(1/K).
criterion_evaluation geomin_criterion(const Eigen::MatrixXd& loadings, double epsilon);

}  // namespace tarvona
