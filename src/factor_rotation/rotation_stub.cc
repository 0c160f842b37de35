// STUB, to be deleted when the rotation library is merged: only "none" and
// one factor, so that tarvona-efa builds and its unrotated path runs.
#include <stdexcept>

#include "factor_rotation/rotation.h"

namespace tarvona {

const std::vector<std::string>& rotation_names() {
  static const std::vector<std::string> names = {"none",    "varimax",  "quartimax", "equamax",
                                                 "geominT", "bentlerT", "oblimin",   "quartimin",
                                                 "geominQ", "bentlerQ", "promax"};
  return names;
}

bool is_oblique_rotation(std::string_view name) {
  return name == "oblimin" || name == "quartimin" || name == "geominQ" || name == "bentlerQ" ||
         name == "promax";
}

// Reflects each factor whose pattern column sums below zero. Negating pattern column j, row and
// column j of phi and transformation column j together keeps pattern * phi * pattern' unchanged,
// and phi's diagonal, negated twice, stays as it was. Factors are not reordered here.
void align_factors(rotation_result& solution) {
  const Eigen::Index k = solution.pattern.cols();
  for (Eigen::Index j = 0; j < k; ++j) {
    if (solution.pattern.col(j).sum() < 0.0) {
      solution.pattern.col(j) *= -1.0;
      solution.phi.row(j) *= -1.0;
      solution.phi.col(j) *= -1.0;
      solution.transformation.col(j) *= -1.0;
    }
  }
  // The structure is recomputed from the reflected pattern and phi rather than flipped separately.
  solution.structure = solution.pattern * solution.phi;
}

rotation_result rotate_loadings(const Eigen::MatrixXd& loadings, const rotation_options& options) {
  // Only "none" or a single factor gets through; one factor under any criterion comes back
  // unrotated, as with "none".
  if (options.criterion != "none" && loadings.cols() > 1)
    throw std::invalid_argument("rotation " + options.criterion + " is not built on this branch yet");
  rotation_result result;
  const Eigen::Index k = loadings.cols();
  result.pattern = loadings;
  result.phi = Eigen::MatrixXd::Identity(k, k);
  result.transformation = Eigen::MatrixXd::Identity(k, k);
  result.structure = loadings;
  align_factors(result);
  return result;
}

}  // namespace tarvona
