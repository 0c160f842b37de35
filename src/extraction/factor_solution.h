// One complete decomposition of a symmetric association matrix into factor
// loadings and eigenvalues, shared by both extraction stages.
#pragma once

#include <string>

#include "matrix/matrix.h"

namespace tarvona {

/// Loadings (n x n, variables in rows, Factor1.. in columns) and the 1 x n
/// eigenvalue row with the same factor labels.
struct factor_solution {
  matrix loadings;
  matrix eigenvalues;
};

/// Reads a square association matrix; ends the run with "Extract: matrix is
/// not square" (detail: the file name) for any other shape.
matrix read_association_matrix(const std::string& file_name);

/// Decomposes `reduced` in place (its diagonal ends holding the eigenvalues)
/// and scales the eigenvectors to loadings. The loadings' rows take the row
/// labels of `variables`.
factor_solution decompose(matrix& reduced, const matrix& variables);

}  // namespace tarvona
