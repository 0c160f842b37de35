// A rotated solution, as every rotation returns it.
#pragma once

#include <Eigen/Dense>

namespace tarvona {

/// A rotated solution. pattern * phi * pattern' equals the unrotated
/// loadings' L * L'; for an orthogonal rotation phi is the identity and
/// pattern equals structure.
struct rotation_result {
  Eigen::MatrixXd pattern;         ///< p x K
  Eigen::MatrixXd phi;             ///< K x K factor correlations
  Eigen::MatrixXd structure;       ///< pattern * phi
  Eigen::MatrixXd transformation;  ///< T: pattern = L * inverse(T)', phi = T' * T (orthogonal: pattern = L * T)
  bool orthogonal = true;
  bool normalized = false;         ///< rotated with Kaiser normalisation
  double criterion_value = 0.0;    ///< at the solution (0 for none; promax: its varimax step's)
  int iterations = 0;              ///< of the start kept (promax: its varimax step's)
  bool converged = true;
  int starts = 1;                  ///< starts tried
  int starts_at_minimum = 1;       ///< of them, how many reached the lowest criterion
};

}  // namespace tarvona
