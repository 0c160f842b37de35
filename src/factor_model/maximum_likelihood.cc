/*
 * Fits a maximum likelihood factor model by searching over the uniquenesses. For each trial vector
 * Psi, the criterion rescales R to Psi^-1/2 R Psi^-1/2 and decomposes it. It then sums theta - ln
 * theta - 1 over the eigenvalues past the first K, and takes its gradient from the loadings those
 * uniquenesses imply. The shared bounded search minimises this from a start scaled from 1 - SMC.
 * The best uniquenesses are then decomposed once more for the reported loadings, and each variable
 * left at the lower bound is listed as a Heywood case.
 */
#include "factor_model/maximum_likelihood.h"

#include <cmath>
#include <limits>

#include "factor_model/reduced_loadings.h"
#include "factor_model/uniqueness_search.h"

namespace tarvona {

namespace {

// The loadings that maximise the likelihood for these uniquenesses, from
// the decomposition of the scaled matrix: Psi^1/2 V sqrt(max(theta - 1, 0)).
Eigen::MatrixXd likelihood_loadings(const descending_eigen& scaled, const Eigen::VectorXd& uniquenesses,
                                    int factors) {
  Eigen::MatrixXd loadings = scaled.vectors.leftCols(factors);
  // An eigenvalue of 1 or below gives a zero column, so a factor no larger than the unique
  // variance adds no loading.
  for (int k = 0; k < factors; ++k) loadings.col(k) *= std::sqrt(std::max(scaled.values(k) - 1.0, 0.0));
  for (Eigen::Index i = 0; i < loadings.rows(); ++i) loadings.row(i) *= std::sqrt(uniquenesses(i));
  return loadings;
}

descending_eigen scaled_decomposition(const Eigen::MatrixXd& r, const Eigen::VectorXd& uniquenesses,
                                      int factors) {
  // The diagonal of Psi^-1/2 as a vector; the search's bounds keep every uniqueness at 0.005 or
  // above, so no entry is infinite.
  const Eigen::VectorXd scale = uniquenesses.cwiseSqrt().cwiseInverse();
  return leading_eigen(scale.asDiagonal() * r * scale.asDiagonal(), factors);
}

}  // namespace

factor_fit fit_maximum_likelihood(const Eigen::MatrixXd& r, int factors) {
  const Eigen::Index p = r.rows();
  const uniqueness_criterion criterion = [&](const Eigen::VectorXd& uniquenesses, Eigen::VectorXd& gradient) {
    const descending_eigen scaled = scaled_decomposition(r, uniquenesses, factors);
    double value = 0.0;
    for (Eigen::Index k = factors; k < p; ++k) {
      const double theta = scaled.values(k);
      // A discarded eigenvalue at or below 0, or NaN, leaves the logarithm undefined; the infinite
      // value makes the search treat this point as unusable, and the gradient is left unset.
      if (!(theta > 0.0)) return std::numeric_limits<double>::infinity();
      value += theta - std::log(theta) - 1.0;
    }
    const Eigen::MatrixXd loadings = likelihood_loadings(scaled, uniquenesses, factors);
    gradient.resize(p);
    for (Eigen::Index i = 0; i < p; ++i) {
      // dF/dpsi_i = (communality + psi_i - r_ii) / psi_i^2, zero where the fitted diagonal matches
      // R's.
      gradient(i) =
          (loadings.row(i).squaredNorm() + uniquenesses(i) - r(i, i)) / (uniquenesses(i) * uniquenesses(i));
    }
    return value;
  };
  Eigen::VectorXd start(p);
  const Eigen::VectorXd smc = squared_multiple_correlations(r);
  // For example K = 2 and p = 8 give 1 - 0.125 = 0.875, so each start is 0.875 (1 - SMC_j); when R
  // cannot be inverted every SMC is 0 and every start equals this share.
  const double share = 1.0 - 0.5 * static_cast<double>(factors) / static_cast<double>(p);
  // (R^-1)_jj = 1 / (1 - SMC_j).
  for (Eigen::Index j = 0; j < p; ++j) start(j) = share * (1.0 - smc(j));
  const uniqueness_search_result search = search_uniquenesses(criterion, start);

  factor_fit fit;
  fit.method = fit_method::ml;
  // The loadings exist only inside the criterion, so they are rebuilt at the best point.
  fit.loadings = likelihood_loadings(scaled_decomposition(r, search.uniquenesses, factors),
                                     search.uniquenesses, factors);
  fit.iterations = search.iterations;
  fit.converged = search.converged;
  for (Eigen::Index i = 0; i < p; ++i) {
    if (at_lower_bound(search.uniquenesses(i))) fit.heywood.push_back(static_cast<int>(i));
  }
  return fit;
}

}  // namespace tarvona
