// Prior communality estimates: the starting values that iterated principal
// factoring puts on the diagonal of the correlation matrix.
#pragma once

#include "matrix/matrix.h"

namespace tarvona {

/// Each diagonal element becomes the largest absolute value among the other
/// elements of its row (0 when there is none).
void prior_max_correlation(matrix& reduced);

/// Each diagonal element becomes the squared multiple correlation of its
/// variable with all others: 1 - 1 / (inverse)[i][i].
void prior_smc(matrix& reduced);

}  // namespace tarvona
