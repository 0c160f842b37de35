// The rotation library's entry: rotates a p x K loading matrix by a named
// criterion, orthogonally or obliquely, by gradient projection (promax by
// its own two steps), and returns the solution signed and ordered as the
// companions print it. One engine for orthogonal and one for oblique
// rotation; each criterion is a small function giving its value and its
// gradient, so adding one never touches an engine.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

/// The choices of a rotation, as the command line gives them.
struct rotation_options {
  std::string criterion = "oblimin";  ///< a name of rotation_names(), or "none"
  double gamma = 0.0;                 ///< oblimin's gamma (0: quartimin)
  double epsilon = 0.01;              ///< geominT and geominQ
  double kappa = 4.0;                 ///< promax's power
  std::optional<bool> normalize;      ///< Kaiser normalisation; unset: the criterion's default
  int max_iterations = 1000;
  int starts = 1;           ///< 1: the identity only; more add random orthogonal starts
  std::uint64_t seed = 1;   ///< of the random starts
};

/// A rotated solution. pattern * phi * pattern' equals the unrotated
/// loadings' L * L'; for an orthogonal rotation phi is the identity and
/// pattern equals structure.
struct rotation_result {
  Eigen::MatrixXd pattern;         ///< p x K
  Eigen::MatrixXd phi;             ///< K x K factor correlations
  Eigen::MatrixXd structure;       ///< pattern * phi
  Eigen::MatrixXd transformation;  ///< T: pattern = L * inverse(T)', phi = T' * T (orthogonal: pattern = L * T)
  bool orthogonal = true;
  double criterion_value = 0.0;    ///< at the solution (0 for none)
  int iterations = 0;
  bool converged = true;
  int starts = 1;                  ///< starts tried
  int starts_at_minimum = 1;       ///< of them, how many reached the lowest criterion
};

/// Every criterion's name, as the command line accepts it ("none" included).
const std::vector<std::string>& rotation_names();

/// True for the oblique criteria (oblimin, quartimin, geominQ, bentlerQ, promax).
bool is_oblique_rotation(std::string_view name);

/// Rotates `loadings`; throws std::invalid_argument for an unknown criterion
/// or an option out of range. One factor, or "none", returns the loadings
/// signed and ordered with phi = I.
rotation_result rotate_loadings(const Eigen::MatrixXd& loadings, const rotation_options& options);

/// Signs every factor so that its pattern column sums to a positive number,
/// then orders the factors by decreasing diag(phi * pattern' * pattern),
/// keeping phi, structure and the transformation consistent.
void align_factors(rotation_result& solution);

}  // namespace tarvona
