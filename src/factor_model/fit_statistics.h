// How well a factor model reproduces a correlation matrix, as R's psych
// reports it (fa.stats): the likelihood discrepancy of the model for every
// fitting method, the chi-square with Bartlett's correction and its p value,
// RMSEA with its 90% interval, the Tucker-Lewis index, BIC, the null model,
// and the residuals' root mean square and empirical chi-square.
//
// With p variables, K factors, N observations, Sigma = L Phi L' with its
// diagonal set to 1, and E = R - Sigma off the diagonal:
//   F = tr(Sigma^-1 R) - ln|Sigma^-1 R| - p,
//   df = p(p - 1)/2 - pK + K(K - 1)/2,  m = N - 1 - (2p + 5)/6 - 2K/3,
//   chi2 = max(F m, 0),  RMSEA = sqrt(max(chi2/(df N) - 1/(N - 1), 0)),
//   TLI = (F0/df0 - F/df) / (F0/df0 - 1/m) with F0 = -ln|R|, df0 = p(p - 1)/2,
//   CFI = 1 - max(chi2 - df, 0) / max(chi2_0 - df0, chi2 - df, 0) (Bentler 1990;
//   1 when both are 0) with chi2_0 = F0 (N - 1 - (2p + 5)/6),
//   BIC = chi2 - df ln N,  RMSR = sqrt(sum E^2 / (p(p - 1))),  empirical chi2 = N sum E^2.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>

namespace tarvona {

struct fit_statistics {
  double df = 0.0;
  std::optional<double> objective;  ///< F; unset when Sigma is not positive definite
  std::optional<double> chi_square;
  std::optional<double> p_value;
  std::optional<double> rmsea;
  std::optional<double> rmsea_lower;  ///< the 90% interval
  std::optional<double> rmsea_upper;
  std::optional<double> tli;
  std::optional<double> cfi;  ///< the comparative fit index
  std::optional<double> bic;
  double rmsr = 0.0;
  double empirical_chi_square = 0.0;
  double null_objective = 0.0;  ///< -ln|R|
  double null_df = 0.0;
  std::optional<double> null_chi_square;
  /// Why the unset statistics are not defined (empty when all are).
  std::string undefined_reason;
};

/// The statistics of the model `pattern` (p x K) with factor correlations
/// `phi` for the correlation matrix `r` (positive definite) of `observations`
/// observations. With `pair_counts` (p x p, the observations behind each
/// pairwise correlation) the residuals are weighted by them as psych's
/// np.obs: empirical chi2 = sum E^2 n_ij, RMSR = sqrt(that / (nh p(p - 1)))
/// with nh the harmonic mean of every n_ij, the diagonal's included.
fit_statistics compute_fit_statistics(const Eigen::MatrixXd& r, const Eigen::MatrixXd& pattern,
                                      const Eigen::MatrixXd& phi, int observations,
                                      const Eigen::MatrixXd* pair_counts = nullptr);

/// Degrees of freedom of K factors for p variables: ((p - K)^2 - (p + K)) / 2.
double factor_model_df(int variables, int factors);

}  // namespace tarvona
