// Quartimax (Carroll 1953; Neuhaus and Wrigley 1954) as a criterion to
// minimise: minus a quarter of the sum of the fourth powers of the loadings.
#pragma once

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Q = -1/4 sum_ij L_ij^4.
criterion_evaluation quartimax_criterion(const Eigen::MatrixXd& loadings);

}  // namespace tarvona
