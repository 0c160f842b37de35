/*
 * Computes lavaan-style fit tests for loadings estimated by least squares from polychoric
 * correlations. compute_least_squares_statistics flattens the upper-triangle pairs into vectors,
 * builds Delta, the derivatives of the model correlations with respect to the loadings, and
 * reduces the residual projector against gamma to two traces. The raw and the scaled-and-shifted
 * chi-squares, each paired with its baseline, go through test_of. That function derives the p
 * value, CFI, TLI and the RMSEA, whose interval comes from noncentrality_at by bisection.
 */
#include "factor_model/least_squares_fit.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <cmath>

namespace tarvona {

namespace {

// The noncentrality lambda at which P(X < chi2) = level for X noncentral
// chi-square on df; 0 when even lambda = 0 leaves it below level.
double noncentrality_at(double chi_square, double df, double level, double upper_end) {
  const auto below = [&](double lambda) {
    // At lambda 0 the central distribution is used directly.
    if (lambda <= 0.0) return boost::math::cdf(boost::math::chi_squared_distribution<double>(df), chi_square);
    return boost::math::cdf(boost::math::non_central_chi_squared_distribution<double>(df, lambda), chi_square);
  };
  if (below(0.0) < level) return 0.0;
  // Starting from `upper_end`, `high` is doubled until it brackets the root.
  double low = 0.0, high = upper_end;
  while (below(high) > level) high *= 2.0;
  // The tolerance is relative to `high` alone, so the bisection relies on `upper_end` being
  // positive.
  for (int step = 0; step < 200 && high - low > 1e-12 * high; ++step) {
    const double middle = (low + high) / 2.0;
    (below(middle) > level ? low : high) = middle;
  }
  return (low + high) / 2.0;
}

least_squares_test test_of(double chi_square, double df, double baseline_chi_square, double baseline_df,
                           double observations, bool p_value) {
  least_squares_test test;
  test.chi_square = chi_square;
  test.df = df;
  // The p value is set only when it is asked for and df is positive; otherwise it stays unset.
  if (p_value && df > 0.0)
    test.p_value =
        boost::math::cdf(boost::math::complement(boost::math::chi_squared_distribution<double>(df), chi_square));
  test.baseline_chi_square = baseline_chi_square;
  test.baseline_df = baseline_df;
  const double excess = std::fmax(chi_square - df, 0.0);
  const double denominator = std::fmax(std::fmax(chi_square - df, baseline_chi_square - baseline_df), 0.0);
  // For chi2 = 50 on df 20 and a baseline of 500 on 28: excess 30, denominator 472, CFI = 1 -
  // 30/472 = 0.936.
  test.cfi = denominator > 0.0 ? 1.0 - excess / denominator : 1.0;
  const double baseline_ratio = baseline_chi_square / baseline_df;
  // With df 0 the TLI is fixed at 1.
  test.tli = df > 0.0 ? (baseline_ratio - chi_square / df) / (baseline_ratio - 1.0) : 1.0;
  if (df > 0.0) {
    // `observations` here is the N - 1 from the caller.
    test.rmsea = std::sqrt(excess / (df * observations));
    // The starting bracket is at least N and 4 chi2, so fewer doublings are needed.
    const double upper_end = std::fmax(observations, 4.0 * chi_square);
    test.rmsea_lower = std::sqrt(noncentrality_at(chi_square, df, 0.95, upper_end) / (observations * df));
    test.rmsea_upper = std::sqrt(noncentrality_at(chi_square, df, 0.05, upper_end) / (observations * df));
  }
  return test;
}

}  // namespace

least_squares_statistics compute_least_squares_statistics(const Eigen::MatrixXd& r, const Eigen::MatrixXd& loadings,
                                                          const Eigen::VectorXd& weights,
                                                          const Eigen::MatrixXd& gamma, long long observations,
                                                          bool standard_p_value) {
  const Eigen::Index p = r.rows();
  const Eigen::Index k = loadings.cols();
  const Eigen::Index pairs = p * (p - 1) / 2;
  const Eigen::MatrixXd model = loadings * loadings.transpose();
  Eigen::VectorXd residuals(pairs), correlations(pairs);
  Eigen::MatrixXd delta = Eigen::MatrixXd::Zero(pairs, p * k);
  // The pairs run (0,1), (0,2), ..., (1,2), ..., the same order as `weights` and `gamma`.
  for (Eigen::Index i = 0, pair = 0; i < p; ++i) {
    for (Eigen::Index j = i + 1; j < p; ++j, ++pair) {
      correlations(pair) = r(i, j);
      residuals(pair) = r(i, j) - model(i, j);
      for (Eigen::Index f = 0; f < k; ++f) {
        // d sigma_ij / d L_if = L_jf and d sigma_ij / d L_jf = L_if. Columns are indexed variable
        // * K + factor; with K = 2, L(1,0) is column 2.
        delta(pair, i * k + f) = loadings(j, f);
        delta(pair, j * k + f) = loadings(i, f);
      }
    }
  }
  // The test counts N - 1 observations, as lavaan's does for these
  // estimators (its chi-square and RMSEA both).
  const double n = static_cast<double>(observations - 1);
  least_squares_statistics statistics;
  statistics.objective = residuals.cwiseProduct(weights).dot(residuals);
  double squares = residuals.squaredNorm();
  // The diagonal adds no residual but counts in the denominator p(p + 1)/2; p = 4 gives 10.
  statistics.srmr = std::sqrt(squares / (static_cast<double>(p) * static_cast<double>(p + 1) / 2.0));

  // (Delta' W Delta)^+: the loadings' rotational freedom leaves K(K - 1)/2
  // null directions.
  const Eigen::MatrixXd weighted_delta = weights.asDiagonal() * delta;
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(delta.transpose() * weighted_delta);
  const Eigen::VectorXd& values = eigen.eigenvalues();
  const double largest = values.cwiseAbs().maxCoeff();
  Eigen::VectorXd inverse_values(values.size());
  for (Eigen::Index i = 0; i < values.size(); ++i)
    inverse_values(i) = values(i) > 1e-10 * largest ? 1.0 / values(i) : 0.0;
  const Eigen::MatrixXd pseudo_inverse =
      eigen.eigenvectors() * inverse_values.asDiagonal() * eigen.eigenvectors().transpose();
  // U Gamma = W Gamma - (W Delta) M (Delta' W Gamma).
  const Eigen::MatrixXd weighted_gamma = weights.asDiagonal() * gamma;
  // U is never formed; evaluating the right-hand factors first keeps each product at pK x P or
  // smaller.
  const Eigen::MatrixXd u_gamma =
      weighted_gamma - weighted_delta * (pseudo_inverse * (weighted_delta.transpose() * gamma));
  const double trace = u_gamma.trace();
  // tr(A^2) = sum A_ij A_ji, computed without forming A^2.
  const double trace_squared = u_gamma.cwiseProduct(u_gamma.transpose()).sum();
  // For the baseline U = W, so U Gamma is just W Gamma.
  const double baseline_trace = weighted_gamma.trace();
  const double baseline_trace_squared = weighted_gamma.cwiseProduct(weighted_gamma.transpose()).sum();

  // For p = 6 and K = 2: 15 - (12 - 1) = 4.
  const double df = static_cast<double>(pairs) -
                    (static_cast<double>(p * k) - static_cast<double>(k) * static_cast<double>(k - 1) / 2.0);
  const double baseline_df = static_cast<double>(pairs);
  const double chi_square = n * statistics.objective;
  const double baseline_chi_square = n * correlations.cwiseProduct(weights).dot(correlations);
  statistics.standard = test_of(chi_square, df, baseline_chi_square, baseline_df, n, standard_p_value);

  // For df 4, tr(U Gamma) 8 and tr((U Gamma)^2) 32: a = 0.354, b = 4 - 2.83 = 1.17, and the
  // scaling factor 1/a is 2.83.
  const double a = std::sqrt(df / trace_squared);
  const double b = df - a * trace;
  const double baseline_a = std::sqrt(baseline_df / baseline_trace_squared);
  const double baseline_b = baseline_df - baseline_a * baseline_trace;
  statistics.scaling_factor = 1.0 / a;
  statistics.shift = b;
  // The scaled test always gets its p value; the standard one gets it only when standard_p_value
  // is set.
  statistics.scaled = test_of(a * chi_square + b, df, baseline_a * baseline_chi_square + baseline_b, baseline_df, n,
                              true);
  return statistics;
}

}  // namespace tarvona
