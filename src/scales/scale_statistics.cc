/*
 * Computes one scale's reliability from its items' moments without going back to the data. It
 * builds the sign-adjusted covariance matrix c and the correlation matrix r, and from them alpha,
 * standardized alpha, Feldt's interval, the average and median inter-item r, and the
 * signal-to-noise ratio. A Cholesky factor of r decides whether squared multiple correlations
 * exist, and on that depend lambda6, each item's r_cor and the one-factor omega total. Values that
 * cannot be computed stay unset, and a note says why.
 */
#include "scales/scale_statistics.h"

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>

#include "factor_model/factor_fit.h"
#include "scales/scales_error.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Alpha is (1 - trace/sum) * k/(k - 1); for example, trace 3, sum 6 and k = 3 give 0.5 * 1.5 =
// 0.75.
double alpha_of(double trace, double sum, double items) {
  return (1.0 - trace / sum) * (items / (items - 1.0));
}

// Takes a copy so it can sort; an even count averages the two middle values.
double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

// A nominal range applies the same minimum and maximum to every item; otherwise each item uses its
// own observed extremes.
void reversal_bounds(const item_moments& moments, int position, const reverse_range& range, double& low,
                     double& high) {
  low = range.nominal ? range.minimum : moments.minima(position);
  high = range.nominal ? range.maximum : moments.maxima(position);
}

void feldt_interval(double alpha, long long observations, int items, double& low, double& high) {
  const double first = static_cast<double>(observations - 1);
  // Degrees of freedom n - 1 and (n - 1)(k - 1).
  const boost::math::fisher_f_distribution<double> f(first, first * (items - 1));
  // The lower bound uses the upper F quantile, because a larger F subtracts more from 1.
  low = 1.0 - (1.0 - alpha) * boost::math::quantile(f, 0.975);
  high = 1.0 - (1.0 - alpha) * boost::math::quantile(f, 0.025);
}

scale_statistics scale_reliability(const scale_key& scale, const item_moments& moments,
                                   const std::vector<std::string>& names, const reverse_range& range) {
  scale_statistics result;
  result.name = scale.name;
  const Eigen::Index k = static_cast<Eigen::Index>(scale.items.size());
  const double items = static_cast<double>(k);
  Eigen::VectorXd sign(k), means(k);
  std::vector<int> positions;
  for (Eigen::Index i = 0; i < k; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const int position = moments.position(scale.items[at]);
    positions.push_back(position);
    item_statistics item;
    item.variable = scale.items[at];
    item.reversed = scale.reversed[at];
    reversal_bounds(moments, position, range, item.low, item.high);
    const double mean = moments.means(position);
    // Reversing x to high + low - x moves the mean the same way.
    means(i) = item.reversed ? item.high + item.low - mean : mean;
    sign(i) = item.reversed ? -1.0 : 1.0;
    const double variance = moments.covariance(position, position);
    const std::string& name = names[static_cast<std::size_t>(item.variable)];
    // Checked before zero, so an overflowing variance gets its own message.
    if (!std::isfinite(variance))
      throw scales_error("the values of item " + name + " are too large to give a variance");
    // A constant item would make r divide by zero; the message shows the constant value using the
    // item's minimum.
    if (variance == 0.0)
      throw scales_error("item " + name + " of scale " + scale.name + " has zero variance (every value is " +
                         std::string(format_general(moments.minima(position), 6).view()) +
                         "); it cannot be part of a scale");
    result.items.push_back(item);
  }
  // Multiplying by both signs flips the covariances between a reversed and an unreversed item and
  // keeps the others, including every variance.
  Eigen::MatrixXd c(k, k);
  for (Eigen::Index i = 0; i < k; ++i)
    for (Eigen::Index j = 0; j < k; ++j)
      c(i, j) =
          sign(i) * sign(j) *
          moments.covariance(positions[static_cast<std::size_t>(i)], positions[static_cast<std::size_t>(j)]);
  const Eigen::VectorXd sd = c.diagonal().cwiseSqrt();
  // r = D^-1 c D^-1 with D the diagonal of standard deviations.
  const Eigen::MatrixXd r = sd.cwiseInverse().asDiagonal() * c * sd.cwiseInverse().asDiagonal();
  const double sum_c = c.sum();
  const double trace_c = c.trace();
  const Eigen::VectorXd column_c = c.colwise().sum().transpose();
  const double sum_r = r.sum();

  result.alpha = alpha_of(trace_c, sum_c, items);
  // The trace of r is k, so the item count stands in for the trace.
  result.std_alpha = alpha_of(items, sum_r, items);
  feldt_interval(result.alpha, moments.observations, static_cast<int>(k), result.alpha_low,
                 result.alpha_high);
  // Mean of the off-diagonal correlations; for example, k = 3 and sum_r = 4.5 give (4.5 - 3) / 6 =
  // 0.25.
  result.average_r = (sum_r - items) / (items * (items - 1.0));
  std::vector<double> off_diagonal;
  for (Eigen::Index i = 0; i < k; ++i)
    for (Eigen::Index j = i + 1; j < k; ++j) off_diagonal.push_back(r(i, j));
  result.median_r = median_of(off_diagonal);
  // k r / (1 - r) is infinite when the average r is 1, and then stays unset.
  const double signal_noise = items * result.average_r / (1.0 - result.average_r);
  if (std::isfinite(signal_noise)) result.signal_noise = signal_noise;
  result.mean = means.mean();
  // sqrt(sum of c) is the standard deviation of the item sum; dividing by k gives that of the mean
  // score.
  result.sd = std::sqrt(sum_c) / items;

  // Squared multiple correlations, for lambda6 and r.cor.
  const Eigen::LLT<Eigen::MatrixXd> cholesky(r);
  // Besides a failed factorization, a Cholesky diagonal entry at or below 1e-7 also counts as
  // singular.
  const bool regular =
      cholesky.info() == Eigen::Success && cholesky.matrixL().toDenseMatrix().diagonal().minCoeff() > 1e-7;
  Eigen::VectorXd smc;
  if (regular) {
    // SMC_i = 1 - 1/(R^-1)_ii, taking the inverse from the Cholesky solve against the identity.
    smc =
        Eigen::VectorXd::Ones(k) - cholesky.solve(Eigen::MatrixXd::Identity(k, k)).diagonal().cwiseInverse();
    // lambda6 = 1 - sum of (1 - SMC) / sum of r.
    result.lambda6 = 1.0 - (items - smc.sum()) / sum_r;
  } else {
    result.notes.push_back("the items' correlation matrix is singular: no lambda6, r.cor or omega total");
  }
  Eigen::MatrixXd rc = r;
  // With the SMCs on the diagonal, r_cor corrects each item-total correlation for that item's
  // unreliability.
  if (regular) rc.diagonal() = smc;
  const double sum_rc = rc.sum();
  const Eigen::VectorXd column_rc = rc.colwise().sum().transpose();

  for (Eigen::Index i = 0; i < k; ++i) {
    item_statistics& item = result.items[static_cast<std::size_t>(i)];
    item.mean = means(i);
    item.sd = sd(i);
    // The variance of the sum of the other items: the whole sum's variance minus twice item i's
    // column plus its own variance.
    const double rest = sum_c - 2.0 * column_c(i) + c(i, i);
    // The covariance of item i with the rest (its column without its variance) over the product of
    // the two standard deviations.
    item.r_drop = (column_c(i) - c(i, i)) / std::sqrt(c(i, i) * rest);
    if (regular) item.r_cor = column_rc(i) / std::sqrt(sum_rc);
    if (k > 2) {
      // Alpha of the other k - 1 items, from that same rest-variance and the trace without item i.
      item.alpha_if_dropped = alpha_of(trace_c - c(i, i), rest, items - 1.0);
      item.raises_alpha = *item.alpha_if_dropped > result.alpha;
    }
    item.against_key = item.r_drop < 0.0;
  }
  if (k == 2) {
    result.notes.push_back(
        "two items: no omega total (one factor of two items is not identified) and no alpha if an item is "
        "dropped");
  } else if (regular) {
    // Omega total for one minres factor is 1 - sum of uniquenesses / sum of r.
    const factor_fit fit = fit_factors(r, 1, fit_method::minres);
    result.omega_total = 1.0 - fit.uniquenesses.sum() / sum_r;
  }
  return result;
}

}  // namespace tarvona
