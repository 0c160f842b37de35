#include "factor_retention/adequacy.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

namespace tarvona {

namespace {

// Cholesky factor of R built in file order, leaving out every variable that
// the ones kept before it explain exactly: its residual variance (the square
// of its pivot) is at most the tolerance. With nothing left out, the product
// of the squared pivots is |R|.
void find_collinear(const Eigen::MatrixXd& r, adequacy_result& result) {
  const Eigen::Index p = r.rows();
  Eigen::MatrixXd factor = Eigen::MatrixXd::Zero(p, p);  // rows: the kept variables
  std::vector<Eigen::Index> kept;
  double log_determinant = 0.0;
  for (Eigen::Index j = 0; j < p; ++j) {
    const Eigen::Index k = static_cast<Eigen::Index>(kept.size());
    Eigen::VectorXd with_kept(k);
    for (Eigen::Index i = 0; i < k; ++i) with_kept(i) = r(kept[static_cast<std::size_t>(i)], j);
    const auto lower = factor.topLeftCorner(k, k).triangularView<Eigen::Lower>();
    const Eigen::VectorXd w = lower.solve(with_kept);
    const double residual = r(j, j) - w.squaredNorm();
    if (residual > collinear_tolerance) {
      factor.block(k, 0, 1, k) = w.transpose();
      factor(k, k) = std::sqrt(residual);
      kept.push_back(j);
      log_determinant += std::log(residual);
      continue;
    }
    // The weights of the kept variables in the combination.
    const Eigen::VectorXd weights = lower.transpose().solve(w);
    const double largest = k > 0 ? weights.cwiseAbs().maxCoeff() : 0.0;
    collinear_variable variable{static_cast<int>(j), {}};
    for (Eigen::Index i = 0; i < k; ++i) {
      if (std::abs(weights(i)) > 1e-6 * largest)
        variable.depends_on.push_back(static_cast<int>(kept[static_cast<std::size_t>(i)]));
    }
    result.collinear.push_back(variable);
  }
  if (result.singular()) return;
  result.log_determinant = log_determinant;
  result.determinant = std::exp(log_determinant);
}

void bartlett_test(const Eigen::MatrixXd& r, int observations, adequacy_result& result) {
  const double p = static_cast<double>(r.rows());
  const double multiplier = static_cast<double>(observations) - 1.0 - (2.0 * p + 5.0) / 6.0;
  if (result.singular() || !(multiplier > 0.0)) return;
  result.bartlett_defined = true;
  result.chi_square = -multiplier * result.log_determinant;
  result.degrees_of_freedom = p * (p - 1.0) / 2.0;
  // The upper tail of chi-square with df degrees of freedom is Q(df/2, chi2/2).
  result.p_value = result.chi_square > 0.0
                       ? boost::math::gamma_q(result.degrees_of_freedom / 2.0, result.chi_square / 2.0)
                       : 1.0;
}

// The anti-image: partial correlations -q_jk / sqrt(q_jj q_kk) out of
// Q = R^-1, set against the correlations themselves.
void sampling_adequacy(const Eigen::MatrixXd& r, adequacy_result& result) {
  if (result.singular()) return;
  Eigen::LLT<Eigen::MatrixXd> cholesky(r);
  if (cholesky.info() != Eigen::Success) return;
  const Eigen::Index p = r.rows();
  const Eigen::MatrixXd q = cholesky.solve(Eigen::MatrixXd::Identity(p, p));
  result.smc.resize(p);
  result.msa.resize(p);
  double all_correlations = 0.0;
  double all_partials = 0.0;
  for (Eigen::Index j = 0; j < p; ++j) {
    result.smc(j) = 1.0 - 1.0 / q(j, j);
    double correlations = 0.0;
    double partials = 0.0;
    for (Eigen::Index k = 0; k < p; ++k) {
      if (k == j) continue;
      const double partial = -q(j, k) / std::sqrt(q(j, j) * q(k, k));
      correlations += r(j, k) * r(j, k);
      partials += partial * partial;
    }
    result.msa(j) = correlations / (correlations + partials);
    all_correlations += correlations;
    all_partials += partials;
  }
  result.kmo = all_correlations / (all_correlations + all_partials);
}

}  // namespace

adequacy_result assess_adequacy(const Eigen::MatrixXd& r, int observations) {
  adequacy_result result;
  find_collinear(r, result);
  bartlett_test(r, observations, result);
  sampling_adequacy(r, result);
  return result;
}

const char* kaiser_band(double value) {
  if (value >= 0.9) return "marvellous";
  if (value >= 0.8) return "meritorious";
  if (value >= 0.7) return "middling";
  if (value >= 0.6) return "mediocre";
  if (value >= 0.5) return "miserable";
  return "unacceptable";
}

}  // namespace tarvona
