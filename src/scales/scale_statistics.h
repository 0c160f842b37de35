// The reliability of one scale and the fit of each of its items, as R's
// psych computes them (alpha, scoreItems, and omega's total for one factor),
// from the items' covariances after reversing. A reversed item is
// max + min - x, so its covariances with the others change sign and its
// mean becomes max + min - mean; nothing else needs the data again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scales/item_moments.h"
#include "scales/scale_keys.h"

namespace tarvona {

/// The values reversing maps onto each other: each item's observed minimum
/// and maximum, or one nominal range for every item.
struct reverse_range {
  bool nominal = false;
  double minimum = 0.0;
  double maximum = 0.0;
};

struct item_statistics {
  int variable = 0;
  bool reversed = false;
  double low = 0.0, high = 0.0;            ///< the range it is reversed in (when reversed)
  double mean = 0.0;                       ///< after reversing
  double sd = 0.0;                         ///< divisor n - 1
  double r_drop = 0.0;                     ///< with the sum of the other items
  std::optional<double> r_cor;             ///< psych's r.cor; none when the correlations are singular
  std::optional<double> alpha_if_dropped;  ///< raw alpha of the others; none for two items
  bool raises_alpha = false;               ///< alpha_if_dropped > alpha
  bool against_key = false;                ///< r_drop < 0: keyed against the rest of the scale
};

struct scale_statistics {
  std::string name;
  std::vector<item_statistics> items;
  double alpha = 0.0;                        ///< from the covariances
  double std_alpha = 0.0;                    ///< from the correlations
  double alpha_low = 0.0, alpha_high = 0.0;  ///< Feldt's 95 % interval of alpha
  std::optional<double> lambda6;
  std::optional<double> omega_total;
  double average_r = 0.0;
  double median_r = 0.0;
  std::optional<double> signal_noise;  ///< none when the average r is 1
  double mean = 0.0;                   ///< of the scale score, the mean of its items
  double sd = 0.0;
  std::vector<std::string> notes;  ///< why a value is missing
};

/// The statistics of `scale` from the first pass; `names` are the data
/// set's variable labels. Throws scales_error for an item without variance.
scale_statistics scale_reliability(const scale_key& scale, const item_moments& moments,
                                   const std::vector<std::string>& names, const reverse_range& range);

/// What reversing maps an item onto: high + low - x.
void reversal_bounds(const item_moments& moments, int position, const reverse_range& range, double& low,
                     double& high);

/// Feldt's interval of alpha from `observations` answers to `items` items:
/// 1 - (1 - alpha) F quantiles of (n - 1, (n - 1)(k - 1)) degrees of freedom.
void feldt_interval(double alpha, long long observations, int items, double& low, double& high);

}  // namespace tarvona
