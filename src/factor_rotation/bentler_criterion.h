// Bentler's invariant pattern simplicity (Bentler 1977): minus a quarter of
// the log of det(L2' L2) / det(diag(L2' L2)), L2 = L∘L, which is 0 when the
// columns of squared loadings do not overlap. Uses std::log from the C
// library, in the value only.
#pragma once

#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Q = -1/4 (log det M - log det diag M), M = L2' L2; gradient
/// -L∘(L2 (inverse(M) - inverse(diag M))). A loading column of zeros makes M
/// singular: the value is then +infinity and the gradient zero.
criterion_evaluation bentler_criterion(const Eigen::MatrixXd& loadings);

}  // namespace tarvona
