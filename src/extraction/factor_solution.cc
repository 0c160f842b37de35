#include "extraction/factor_solution.h"

#include <utility>

#include "run/fatal_error.h"

namespace tarvona {

matrix read_association_matrix(const std::string& file_name) {
  matrix association = matrix::from_file(file_name);
  // The decomposition indexes the matrix as n x n without checks; a damaged
  // file must not lead it outside the storage.
  if (association.nrows() != association.ncols()) fatal_error("Extract: matrix is not square", file_name);
  return association;
}

factor_solution decompose(matrix& reduced, const matrix& variables) {
  matrix loadings = reduced.jacobi();
  loadings.label_cols("Factor");
  loadings.copyrlfrl(variables, -1);
  int n = loadings.ncols();
  matrix eigenvalues(1, n, 0.0);
  eigenvalues.copyclfcl(loadings, -1);
  for (int i = 0; i < n; ++i) eigenvalues.at(0, i) = reduced.at(i, i);
  loadings.to_loadings(eigenvalues);
  return {std::move(loadings), std::move(eigenvalues)};
}

}  // namespace tarvona
