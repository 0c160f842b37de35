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

#include "factor_rotation/factor_alignment.h"
#include "factor_rotation/rotation_result.h"

namespace tarvona {

/// The choices of a rotation, as the command line gives them.
struct rotation_options {
  std::string criterion = "oblimin";  ///< a name of rotation_names(), or "none"
  double gamma = 0.0;                 ///< oblimin's gamma, -1000 to 1 (0: quartimin)
  double epsilon = 0.01;              ///< geominT and geominQ
  double kappa = 4.0;                 ///< promax's power
  std::optional<bool> normalize;      ///< Kaiser normalisation; unset: the criterion's default
  int max_iterations = 1000;
  int starts = 1;           ///< 1: the identity only; more add random orthogonal starts
  std::uint64_t seed = 1;   ///< of the random starts
};

/// Every criterion's name, as the command line accepts it ("none" included).
const std::vector<std::string>& rotation_names();

/// True for the oblique criteria (oblimin, quartimin, geominQ, bentlerQ, promax).
bool is_oblique_rotation(std::string_view name);

/// True where Kaiser normalisation is the default (varimax, promax), as in psych.
bool normalizes_by_default(std::string_view name);

/// Rotates `loadings`; throws std::invalid_argument for an unknown criterion,
/// an option out of range, or loadings that cannot be rotated (empty, a value
/// that is not finite, more factors than variables). One factor, or "none",
/// returns the loadings signed and ordered with phi = I. The factors of the
/// result are aligned (align_factors).
rotation_result rotate_loadings(const Eigen::MatrixXd& loadings, const rotation_options& options);

}  // namespace tarvona
