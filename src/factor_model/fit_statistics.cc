/*
 * Measures how closely a factor model reproduces a correlation matrix. compute_fit_statistics
 * builds Sigma from the pattern and phi. It fills the residual measures first, weighted by pair
 * counts when those are given, and then the null-model values. The likelihood-based measures
 * follow in order, and the function returns at the first condition that leaves the rest undefined,
 * recording the cause in undefined_reason. log_determinant supplies ln|R| and ln|Sigma| from a
 * Cholesky factor, and noncentrality bisects the noncentral chi-square to find the ends of the
 * RMSEA interval.
 */
#include "factor_model/fit_statistics.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <cmath>

namespace tarvona {

namespace {

// ln|A| of a positive definite matrix, or nothing when it is not.
std::optional<double> log_determinant(const Eigen::MatrixXd& a) {
  // For A = L L', ln|A| = 2 sum ln L_ii. For example, diag(4, 9) has L = diag(2, 3) and 2(ln 2 +
  // ln 3) = ln 36. A failed factorization, or a pivot that is not positive, returns nothing.
  Eigen::LLT<Eigen::MatrixXd> cholesky(a);
  if (cholesky.info() != Eigen::Success) return std::nullopt;
  double sum = 0.0;
  for (Eigen::Index i = 0; i < a.rows(); ++i) {
    const double d = cholesky.matrixLLT()(i, i);
    if (!(d > 0.0)) return std::nullopt;
    sum += std::log(d);
  }
  return 2.0 * sum;
}

// The noncentrality at which the noncentral chi-square with `df` degrees of
// freedom puts `probability` below `chi_square`; 0 when even the central
// distribution puts less there.
double noncentrality(double chi_square, double df, double probability) {
  namespace bm = boost::math;
  // With zero noncentrality the cdf already lies below `probability`, and raising the
  // noncentrality only lowers it further, so no root exists.
  if (bm::cdf(bm::chi_squared_distribution<double>(df), chi_square) < probability) return 0.0;
  // The cdf falls as the noncentrality grows: bisect between 0 and a
  // noncentrality whose cdf is below the probability.
  double low = 0.0;
  // `high` is doubled until its cdf is at most `probability`, which brackets the root between low
  // and high.
  double high = std::max(1.0, chi_square);
  while (bm::cdf(bm::non_central_chi_squared_distribution<double>(df, high), chi_square) > probability)
    high *= 2.0;
  // The bisection stops at a width of 1e-12 relative to max(1, high), or after 200 steps.
  for (int step = 0; step < 200 && high - low > 1e-12 * std::max(1.0, high); ++step) {
    const double middle = 0.5 * (low + high);
    if (bm::cdf(bm::non_central_chi_squared_distribution<double>(df, middle), chi_square) > probability)
      low = middle;
    else
      high = middle;
  }
  return 0.5 * (low + high);
}

void add_reason(std::string& reasons, const std::string& reason) {
  // Reasons are joined with "; "; each early return adds one.
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

}  // namespace

double factor_model_df(int variables, int factors) {
  const double p = variables;
  const double k = factors;
  // For p = 6 and K = 2, this gives (16 - 8) / 2 = 4, the same as 15 - 12 + 1 from the header's
  // formula.
  return ((p - k) * (p - k) - (p + k)) / 2.0;
}

fit_statistics compute_fit_statistics(const Eigen::MatrixXd& r, const Eigen::MatrixXd& pattern,
                                      const Eigen::MatrixXd& phi, int observations,
                                      const Eigen::MatrixXd* pair_counts) {
  const int p = static_cast<int>(r.rows());
  const int k = static_cast<int>(pattern.cols());
  const double n = observations;
  fit_statistics fit;
  fit.df = factor_model_df(p, k);

  Eigen::MatrixXd model = pattern * phi * pattern.transpose();
  double residual_squares = 0.0;
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) {
      // The diagonal is skipped because Sigma's diagonal is not set to 1 until later.
      if (i == j) continue;
      const double e = r(i, j) - model(i, j);
      residual_squares += e * e;
    }
  }
  // The p(p - 1) off-diagonal cells count each pair twice; p = 3 gives 6.
  fit.rmsr = std::sqrt(residual_squares / (static_cast<double>(p) * (p - 1)));
  fit.empirical_chi_square = n * residual_squares;
  if (pair_counts) {
    double weighted = 0.0;
    double reciprocals = 0.0;
    for (int i = 0; i < p; ++i) {
      for (int j = 0; j < p; ++j) {
        // The reciprocals cover all p^2 cells, the diagonal included, so the diagonal is skipped
        // only after this step.
        reciprocals += 1.0 / (*pair_counts)(i, j);
        if (i == j) continue;
        const double e = r(i, j) - model(i, j);
        weighted += e * e * (*pair_counts)(i, j);
      }
    }
    const double harmonic = static_cast<double>(p) * p / reciprocals;
    // With every n_ij = 100, the harmonic mean is 100 and this equals the unweighted RMSR.
    fit.rmsr = std::sqrt(weighted / (harmonic * p * (p - 1)));
    fit.empirical_chi_square = weighted;
  }

  const std::optional<double> log_r = log_determinant(r);
  // When R is not positive definite, the null objective stays 0 and the function returns at the
  // check below.
  fit.null_objective = log_r ? -*log_r : 0.0;
  fit.null_df = static_cast<double>(p) * (p - 1) / 2.0;
  const double null_multiplier = n - 1.0 - (2.0 * p + 5.0) / 6.0;
  const double multiplier = null_multiplier - 2.0 * k / 3.0;
  // When the multiplier is not positive, the null chi-square stays unset, and the CFI is then
  // never computed.
  if (null_multiplier > 0.0) fit.null_chi_square = fit.null_objective * null_multiplier;

  // The unit diagonal is set only after the residuals have been computed, as the header's Sigma
  // requires.
  model.diagonal().setOnes();
  const std::optional<double> log_model = log_determinant(model);
  if (!log_model || !log_r) {
    add_reason(fit.undefined_reason, "the model's correlation matrix is not positive definite");
    return fit;
  }
  // tr(Sigma^-1 R) - ln|Sigma^-1 R| - p, the determinant as ln|R| - ln|Sigma|.
  const Eigen::MatrixXd solved = model.llt().solve(r);
  // Solving with Sigma's Cholesky factor avoids inverting it. The objective is stored even when a
  // later check ends the run.
  fit.objective = solved.trace() - (*log_r - *log_model) - p;
  if (!(multiplier > 0.0)) {
    add_reason(fit.undefined_reason,
               "too few observations for the chi-square (N - 1 - (2p + 5)/6 - 2K/3 <= 0)");
    return fit;
  }
  // Clipped so that the chi-square is never negative.
  fit.chi_square = std::max(*fit.objective * multiplier, 0.0);
  // `!(df > 0)` also catches a NaN df; the message tells a df of zero apart from a negative one.
  if (!(fit.df > 0.0)) {
    add_reason(fit.undefined_reason, fit.df == 0.0
                                         ? "df = 0: the model reproduces any correlation matrix"
                                         : "df < 0: the model has more parameters than correlations");
    return fit;
  }
  namespace bm = boost::math;
  fit.p_value = bm::cdf(bm::complement(bm::chi_squared_distribution<double>(fit.df), *fit.chi_square));
  // For chi2 = 30, df = 10 and N = 201: 30/2010 - 1/200 = 0.00993, so the RMSEA is about 0.0996.
  fit.rmsea = std::sqrt(std::max(*fit.chi_square / (fit.df * n) - 1.0 / (n - 1.0), 0.0));
  const double scale = (n - 1.0) * fit.df;
  // The lower end takes the noncentrality that leaves 95% below chi2, which is the smaller one;
  // the upper end uses 5%. Both are divided by (N - 1) df.
  fit.rmsea_lower = std::sqrt(noncentrality(*fit.chi_square, fit.df, 0.95) / scale);
  fit.rmsea_upper = std::sqrt(noncentrality(*fit.chi_square, fit.df, 0.05) / scale);
  const double null_ratio = fit.null_objective / fit.null_df;
  fit.tli = (null_ratio - *fit.objective / fit.df) / (null_ratio - 1.0 / multiplier);
  fit.bic = *fit.chi_square - fit.df * std::log(n);
  if (fit.null_chi_square) {
    const double excess = std::max(*fit.chi_square - fit.df, 0.0);
    const double largest = std::max(std::max(*fit.null_chi_square - fit.null_df, *fit.chi_square - fit.df), 0.0);
    // A zero denominator means neither model exceeds its df, and the CFI is then 1.
    fit.cfi = largest > 0.0 ? 1.0 - excess / largest : 1.0;
  }
  return fit;
}

}  // namespace tarvona
