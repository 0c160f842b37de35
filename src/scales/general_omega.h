// Omega hierarchical, omega total and the explained common variance of the
// general factor for the whole item set, as R's psych omega computes them:
// a K-factor minres solution rotated by oblimin, the Schmid-Leiman
// transformation with the general factor from a one-factor minres fit of
// the factor correlations, and each item signed by its general loading
// (not by the keys).
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

namespace tarvona {

struct general_omega {
  int factors = 0;
  bool computed = false;
  std::string reason;  ///< why not, when not computed
  double omega_h = 0.0;
  double omega_total = 0.0;
  double ecv = 0.0;
  Eigen::VectorXd general_loadings;  ///< signed as the fit gives them, before the items are flipped
  Eigen::MatrixXd group_loadings;    ///< p x K
  Eigen::VectorXd communalities;
  std::vector<int> heywood;  ///< variables (data indices) with a communality of 1 or more
};

/// The omegas of the correlation matrix `r` (the items as keyed in the
/// data, unreversed) with `factors` group factors. With one factor the
/// general factor is that factor; with two, both load on it equally
/// (sqrt of their correlation), as psych's option "equal" does. Not
/// computed when the items cannot identify that many factors
/// ((p - K)^2 < p + K) or their correlations are singular.
/// `variables` are the data set's indices of the rows of `r`.
general_omega schmid_leiman_omega(const Eigen::MatrixXd& r, const std::vector<int>& variables, int factors);

}  // namespace tarvona
