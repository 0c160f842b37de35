// The eigenvalue table over all factors: eigenvalue, difference to the next
// one, percentage of the reference total, and the running sum of percentages.
#pragma once

#include "matrix/matrix.h"

namespace tarvona {

/// Builds the 4 x n table from the eigenvalue row and the percent row (both
/// 1 x n, factor labels), writes it whole to base_name.cev and returns it.
matrix write_eigenvalue_table(const matrix& eigenvalues, const matrix& percents);

}  // namespace tarvona
