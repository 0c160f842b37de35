// The fit of a factor model estimated by diagonally weighted or unweighted
// least squares from polychoric correlations, as lavaan's fitMeasures gives
// it (estimators WLSMV and ULSMV):
//
// With P = p(p - 1)/2 correlations, residuals e = r - sigma off the
// diagonal, weights W (1 / the correlations' asymptotic variances, or 1),
// N observations, Gamma the correlations' asymptotic covariance (N times),
// Delta = d sigma / d loadings and U = W - W Delta (Delta' W Delta)^+ Delta' W:
//   chi2 = (N - 1) e' W e,  df = P - (pK - K(K - 1)/2);
//   scaled and shifted: a = sqrt(df / tr((U Gamma)^2)), b = df - a tr(U Gamma),
//   chi2 scaled = a chi2 + b on the same df (scaling factor 1/a);
//   the baseline (independence) model: e = r, U = W, df = P;
//   CFI = 1 - max(chi2 - df, 0) / max(chi2 - df, chi2_0 - df_0, 0),
//   TLI = (chi2_0/df_0 - chi2/df) / (chi2_0/df_0 - 1),
//   RMSEA = sqrt(max(chi2 - df, 0) / (df (N - 1))) with its 90% interval from the
//   noncentral chi-square, each also of the scaled chi-squares;
//   SRMR = sqrt(sum e^2 / (p(p + 1)/2)).
// The standard chi-square's p value is given for DWLS only (as lavaan).
#pragma once

#include <Eigen/Dense>
#include <optional>

namespace tarvona {

/// A chi-square test and the indices made from it.
struct least_squares_test {
  double chi_square = 0.0;
  double df = 0.0;
  std::optional<double> p_value;
  double baseline_chi_square = 0.0;
  double baseline_df = 0.0;
  double cfi = 0.0;
  double tli = 0.0;
  double rmsea = 0.0;
  double rmsea_lower = 0.0;  ///< the 90% interval
  double rmsea_upper = 0.0;
};

struct least_squares_statistics {
  double objective = 0.0;  ///< e' W e
  least_squares_test standard;
  least_squares_test scaled;  ///< mean- and variance-adjusted (scaled and shifted)
  double scaling_factor = 1.0;  ///< 1/a
  double shift = 0.0;           ///< b
  double srmr = 0.0;
};

/// The statistics of `loadings` (p x K, any rotation) fitted to `r` (the
/// pairwise estimates) with correlation weights `weights` (P, pairs
/// (1,2), (1,3), ..., (p-1,p)) and their asymptotic covariance `gamma`
/// (P x P, N times); `standard_p_value` as for DWLS.
least_squares_statistics compute_least_squares_statistics(const Eigen::MatrixXd& r, const Eigen::MatrixXd& loadings,
                                                          const Eigen::VectorXd& weights,
                                                          const Eigen::MatrixXd& gamma, long long observations,
                                                          bool standard_p_value);

}  // namespace tarvona
