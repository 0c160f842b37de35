// Is a correlation matrix worth factoring? Its determinant, Bartlett's test
// of sphericity (Bartlett 1950), the Kaiser-Meyer-Olkin measure and each
// variable's measure of sampling adequacy (Kaiser 1970, Kaiser and Rice
// 1974), and, when R is singular, the variables that make it so.
#pragma once

#include <Eigen/Dense>
#include <vector>

namespace tarvona {

/// A variable that is an exact linear combination of variables before it.
struct collinear_variable {
  int variable = 0;             ///< its index in R
  std::vector<int> depends_on;  ///< the earlier variables of the combination
};

struct adequacy_result {
  /// Variables whose squared multiple correlation with the variables before
  /// them is 1 within collinear_tolerance; R is singular when there is one.
  std::vector<collinear_variable> collinear;
  bool singular() const { return !collinear.empty(); }
  double determinant = 0.0;      ///< 0 when singular
  double log_determinant = 0.0;  ///< ln |R|; not set when singular

  /// Bartlett's test: chi2 = -(n - 1 - (2p + 5) / 6) ln |R| on p(p - 1)/2
  /// degrees of freedom. Not defined when R is singular or when n - 1 -
  /// (2p + 5) / 6 is not positive (too few observations).
  bool bartlett_defined = false;
  double chi_square = 0.0;
  double degrees_of_freedom = 0.0;
  double p_value = 0.0;

  /// From R^-1 (the anti-image); empty when R is singular.
  Eigen::VectorXd smc;  ///< squared multiple correlations
  Eigen::VectorXd msa;  ///< measure of sampling adequacy of each variable
  double kmo = 0.0;     ///< Kaiser-Meyer-Olkin measure over all variables
};

/// A residual variance (of a standardised variable, after regression on the
/// variables before it) at or below this counts as zero: the variable is an
/// exact combination of the others.
inline constexpr double collinear_tolerance = 1e-9;

/// Everything above for the correlation matrix `r` of `observations` observations.
adequacy_result assess_adequacy(const Eigen::MatrixXd& r, int observations);

/// Kaiser's verbal band of a KMO or MSA value: "marvellous" from .9,
/// "meritorious" from .8, "middling" from .7, "mediocre" from .6,
/// "miserable" from .5, "unacceptable" below.
const char* kaiser_band(double value);

}  // namespace tarvona
