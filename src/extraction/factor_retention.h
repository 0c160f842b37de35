// How many factors a solution keeps: the leading eigenvalues that reach the
// minimum eigenvalue, capped at a limit. Every later stage takes the count
// from max_factors.
#pragma once

#include "matrix/matrix.h"

namespace tarvona {

/// Sets max_factors to the number of leading entries of the 1 x n eigenvalue
/// row that reach min_eigenvalue, at most `limit`; the count stops at the
/// first entry below the minimum (or not a number). Ends the run with
/// "Extract: no factors" when none is kept.
void retain_factors(const matrix& eigenvalues, int limit);

}  // namespace tarvona
