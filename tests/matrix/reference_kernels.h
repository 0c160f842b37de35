// Straightforward implementations of the matrix engine's heavy operations,
// written as plain loops over row-major storage in exactly the order of
// operations the engine promises. The engine's optimised versions must give
// the same bits; the tests compare them and the benchmarks time both.
#pragma once

#include "matrix/matrix.h"

namespace tarvona::reference {

/// Cyclic Jacobi on `a` (eigenvalues left on its diagonal); returns V.
matrix jacobi(matrix& a);
/// The triple-loop product; labels as the engine's product.
matrix product(const matrix& a, const matrix& b);
/// Crout LU on the columns, computed column by column with running sums.
matrix lu_decomp(const matrix& a, matrix& index, int& parity);
/// The inverse through n single back substitutions and column copies.
matrix inverse(const matrix& a);

}  // namespace tarvona::reference
