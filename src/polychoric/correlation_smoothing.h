// Making a correlation matrix positive definite the way R's psych package
// (cor.smooth) does: when its smallest eigenvalue is below the machine
// epsilon, eigenvalues below 1e-12 become 1e-10, all are rescaled to sum to
// the number of variables, and the matrix rebuilt from them is rescaled to
// a unit diagonal.
#pragma once

#include <vector>

namespace tarvona {

/// Smooths the p x p row-major symmetric matrix in place when it needs it;
/// true if it did.
bool smooth_correlations(std::vector<double>& matrix, int p);

}  // namespace tarvona
