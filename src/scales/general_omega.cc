/*
 * Computes the omegas of a whole item set. It first refuses item sets that cannot identify the
 * factors or whose correlations are singular. It then fits minres factors and splits them,
 * Schmid-Leiman style, into general and group loadings. Finally it signs each item by its general
 * loading and takes the omegas and the explained common variance from the signed correlations.
 */
#include "scales/general_omega.h"

#include <cmath>

#include "factor_model/factor_fit.h"
#include "factor_rotation/rotation.h"

namespace tarvona {

general_omega schmid_leiman_omega(const Eigen::MatrixXd& r, const std::vector<int>& variables, int factors) {
  general_omega result;
  result.factors = factors;
  const Eigen::Index p = r.rows();
  // A factor model with fewer data than parameters is not identified: the
  // minres solution would be one of many.
  const long long spare = (p - factors) * (p - factors) - (p + factors);
  if (factors >= p || spare < 0) {
    result.reason = std::to_string(p) + " items do not identify " + std::to_string(factors) +
                    (factors == 1 ? " factor" : " factors") + " (negative degrees of freedom)";
    return result;
  }
  const Eigen::LLT<Eigen::MatrixXd> cholesky(r);
  // A Cholesky pivot at or below 1e-7 counts as singular even when the factorisation itself
  // succeeds.
  if (cholesky.info() != Eigen::Success || cholesky.matrixL().toDenseMatrix().diagonal().minCoeff() <= 1e-7) {
    result.reason = "the items' correlation matrix is singular";
    return result;
  }
  const factor_fit fit = fit_factors(r, factors, fit_method::minres);
  result.communalities = fit.loadings.rowwise().squaredNorm();
  for (Eigen::Index i = 0; i < p; ++i)
    if (result.communalities(i) >= 1.0) result.heywood.push_back(variables[static_cast<std::size_t>(i)]);
  Eigen::VectorXd general;
  Eigen::MatrixXd group;
  if (factors == 1) {
    general = fit.loadings.col(0);
    group = Eigen::MatrixXd::Zero(p, 1);
  } else {
    rotation_options options;
    options.criterion = "oblimin";
    const rotation_result rotated = rotate_loadings(fit.loadings, options);
    Eigen::VectorXd on_general(factors);
    if (factors == 2) {
      const double phi = rotated.phi(0, 1);
      // Both factors get sqrt(|phi|), the second with phi's sign: phi = 0.36 gives 0.6 and 0.6,
      // phi = -0.36 gives 0.6 and -0.6.
      on_general << std::sqrt(std::abs(phi)), std::copysign(std::sqrt(std::abs(phi)), phi);
    } else {
      on_general = fit_factors(rotated.phi, 1, fit_method::minres).loadings.col(0);
    }
    general = rotated.pattern * on_general;
    // Each group factor keeps the share 1 - g^2 of its variance not on the general factor, floored
    // at 0 so the square root stays real.
    const Eigen::VectorXd residual = (Eigen::VectorXd::Ones(factors) - on_general.cwiseAbs2()).cwiseMax(0.0);
    group = rotated.pattern * residual.cwiseSqrt().asDiagonal();
  }
  result.general_loadings = general;
  result.group_loadings = group;
  // Every item signed so that it loads positively on the general factor.
  Eigen::VectorXd key(p);
  for (Eigen::Index i = 0; i < p; ++i) key(i) = general(i) < 0.0 ? -1.0 : 1.0;
  // The sum of the correlations with rows and columns flipped by key is the variance of the sum of
  // the signed standardised items.
  const double total = (key.asDiagonal() * r * key.asDiagonal()).sum();
  const double uniqueness = (Eigen::VectorXd::Ones(p) - result.communalities).sum();
  // Subtracting the uniquenesses (1 - communality) leaves the common share of that variance.
  result.omega_total = (total - uniqueness) / total;
  const double general_sum = general.cwiseAbs().sum();
  // Absolute loadings match the flipped items, since each item is signed by its general loading.
  result.omega_h = general_sum * general_sum / total;
  const double general_variance = general.squaredNorm();
  // The general factor's share of all squared loadings, general and group together.
  result.ecv = general_variance / (general_variance + group.squaredNorm());
  result.computed = true;
  return result;
}

}  // namespace tarvona
