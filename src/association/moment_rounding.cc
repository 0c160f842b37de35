#include "association/moment_rounding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "run/worker_threads.h"

namespace tarvona {

namespace {

/// Pairs a thread must have to round before it pays for its start.
constexpr long long pairs_per_share = 2048;

/// Bits kept below the rounding bit's neighbours: at least 57 for the
/// results, two more than round_to_double needs.
constexpr int result_bits = 57;

int ceiling_half(int value) { return value >= 0 ? (value + 1) / 2 : -((-value) / 2); }

/// The magnitude of `number` in extended precision: its top 64 bits, so
/// within a relative 2^-63 below it.
long double approximate(const exact_number& number) {
  const int length = number.magnitude.bit_length();
  const int low = length > 64 ? length - 64 : 0;
  return std::ldexp(static_cast<long double>(number.magnitude.bits_from(low)), number.exponent + low);
}

/// The double nearest to every value within a relative 2^-60 of `estimate`
/// (which lies within 4 * 2^-63 of the exact value), or NaN when a point
/// halfway between two doubles lies that close: then only the exact
/// computation can tell. That happens for about one result in a hundred.
double settled_rounding(long double estimate) {
  constexpr long double margin = 0x1p-60L;
  const double low = static_cast<double>(estimate * (1.0L - margin));
  const double high = static_cast<double>(estimate * (1.0L + margin));
  return low == high ? low : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

exact_number exact_value(const exact_sum& sum, int scale) {
  exact_number number;
  number.magnitude = big_integer::from_digits(sum.magnitude_digits(number.negative));
  number.exponent = scale - 1074;
  return without_trailing_zeros(std::move(number));
}

exact_number scaled_covariance(const exact_number& sum_j, const exact_number& sum_k, const exact_sum& products,
                               int product_scale, std::uint32_t count) {
  return scaled_covariance(sum_j, sum_k, exact_value(products, product_scale), count);
}

exact_number scaled_covariance(const exact_number& sum_j, const exact_number& sum_k, const exact_number& products,
                               std::uint64_t count) {
  exact_number scaled_products = products;
  scaled_products.magnitude = scaled_products.magnitude * big_integer(count);
  return without_trailing_zeros(difference(scaled_products, product(sum_j, sum_k)));
}

double rounded_mean(const exact_number& total, std::uint64_t count) {
  if (total.magnitude.is_zero()) return 0.0;
  // Enough bits in the floor quotient for round_to_double to see the
  // rounding bit and whether anything lies below it.
  const int shift = std::max(0, result_bits + 1 + static_cast<int>(std::bit_width(count)) - total.magnitude.bit_length());
  bool inexact = false;
  const big_integer quotient = big_integer::quotient(total.magnitude.shifted_left(shift), big_integer(count), inexact);
  return round_to_double(quotient, total.exponent - shift, inexact, total.negative);
}

double rounded_deviation(const exact_number& scaled_variance, std::uint64_t count, bool estimate_first) {
  // Three roundings of at most 2^-64 each after the estimate's 2^-63.
  const double quick = estimate_first ? settled_rounding(std::sqrt(approximate(scaled_variance)) /
                                                         static_cast<long double>(count))
                                      : std::numeric_limits<double>::quiet_NaN();
  if (quick == quick) return quick;
  big_integer variance = scaled_variance.magnitude;
  int exponent = scaled_variance.exponent;
  // An even exponent halves exactly under the square root.
  if (exponent % 2 != 0) {
    variance = variance.shifted_left(1);
    --exponent;
  }
  // Scale by 4^shift so that the floor root, divided by the count, keeps
  // result_bits bits; a negative shift drops bits, which only tells that
  // the root is inexact.
  const int wanted = 2 * (result_bits + static_cast<int>(std::bit_width(count)));
  const int shift = ceiling_half(wanted - variance.bit_length());
  bool inexact = false;
  if (shift >= 0) {
    variance = variance.shifted_left(2 * shift);
  } else {
    inexact = variance.any_bit_below(-2 * shift);
    variance = variance.shifted_right(-2 * shift);
  }
  exponent -= 2 * shift;
  bool root_inexact = false;
  const big_integer root = variance.square_root(root_inexact);
  bool quotient_inexact = false;
  const big_integer deviation = big_integer::quotient(root, big_integer(count), quotient_inexact);
  return round_to_double(deviation, exponent / 2, inexact || root_inexact || quotient_inexact, false);
}

double rounded_correlation(const exact_number& covariance, const exact_number& variance_j,
                           const exact_number& variance_k, bool estimate_first) {
  if (covariance.magnitude.is_zero()) return 0.0;
  if (estimate_first) {
    // Four estimates within 2^-63 and three roundings of at most 2^-64.
    const long double estimate =
        approximate(covariance) / std::sqrt(approximate(variance_j) * approximate(variance_k));
    const double quick = settled_rounding(estimate);
    if (quick == quick) return covariance.negative ? -quick : quick;
  }
  // r^2 = c^2 / (a b) * 2^(2 e_c - e_a - e_b); scaled by 4^shift its floor
  // has twice result_bits bits, and the floor root of that is |r| * 2^shift.
  big_integer numerator = covariance.magnitude * covariance.magnitude;
  big_integer denominator = variance_j.magnitude * variance_k.magnitude;
  const int exponent = 2 * covariance.exponent - variance_j.exponent - variance_k.exponent;
  const int shift = ceiling_half(2 * result_bits + 1 - numerator.bit_length() + denominator.bit_length() - exponent);
  const int numerator_shift = exponent + 2 * shift;
  if (numerator_shift >= 0) {
    numerator = numerator.shifted_left(numerator_shift);
  } else {
    denominator = denominator.shifted_left(-numerator_shift);
  }
  bool quotient_inexact = false;
  const big_integer square = big_integer::quotient(numerator, denominator, quotient_inexact);
  bool root_inexact = false;
  const big_integer root = square.square_root(root_inexact);
  return round_to_double(root, -shift, quotient_inexact || root_inexact, covariance.negative);
}

namespace {

/// The sums of a finished pipeline, as exact numbers.
class pipeline_sums final : public exact_moment_sums {
 public:
  explicit pipeline_sums(const moment_pipeline& pipeline) : pipeline_(pipeline) {}
  int variables() const override { return pipeline_.variables(); }
  bool finite(int j) const override { return pipeline_.sums().total(j).finite(); }
  exact_number total(int j) const override { return exact_value(pipeline_.sums().total(j), 0); }
  exact_number products(int j, int k) const override {
    return exact_value(pipeline_.products(j, k), pipeline_.product_scale(j, k));
  }

 private:
  const moment_pipeline& pipeline_;
};

}  // namespace

rounded_moments round_moments(const moment_pipeline& pipeline, std::uint32_t count, bool estimate_first,
                              bool constants_allowed, int threads) {
  return round_moments(pipeline_sums(pipeline), std::uint64_t{count}, estimate_first, constants_allowed, threads);
}

rounded_moments round_moments(const exact_moment_sums& sums, std::uint64_t count, bool estimate_first,
                              bool constants_allowed, int threads) {
  const int variables = sums.variables();
  const std::size_t size = static_cast<std::size_t>(variables);
  rounded_moments result;
  std::vector<exact_number> totals;
  std::vector<exact_number> variances;
  std::vector<char> is_constant(size, 0);
  for (int j = 0; j < variables; ++j) {
    if (!sums.finite(j)) {
      result.failed = rounded_moments::failure::not_finite;
      result.variable = j;
      return result;
    }
    totals.push_back(sums.total(j));
    result.means.push_back(rounded_mean(totals.back(), count));
    variances.push_back(scaled_covariance(totals.back(), totals.back(), sums.products(j, j), count));
    // The exact variance is 0 only when every value is the same.
    if (variances.back().magnitude.is_zero()) {
      if (constants_allowed) {
        result.constant.push_back(j);
        is_constant[static_cast<std::size_t>(j)] = 1;
        result.deviations.push_back(0.0);
        continue;
      }
      result.failed = rounded_moments::failure::zero_variance;
      result.variable = j;
      return result;
    }
    // At most the largest magnitude among the values, so always finite.
    result.deviations.push_back(rounded_deviation(variances.back(), count, estimate_first));
  }
  result.correlations.assign(size * size, 0.0);
  // Each pair is rounded on its own, so the rows of the upper triangle are
  // shared among the threads, in runs of rows with about as many pairs each;
  // every entry is written by the one thread that rounds its pair.
  const auto round_rows = [&](int first, int end) {
    for (int j = first; j < end; ++j) {
      const std::size_t row = static_cast<std::size_t>(j);
      if (is_constant[row]) continue;
      result.correlations[row * size + row] = 1.0;
      for (int k = j + 1; k < variables; ++k) {
        const std::size_t column = static_cast<std::size_t>(k);
        if (is_constant[column]) continue;
        const exact_number covariance = scaled_covariance(totals[row], totals[column], sums.products(j, k), count);
        const double r = rounded_correlation(covariance, variances[row], variances[column], estimate_first);
        result.correlations[row * size + column] = r;
        result.correlations[column * size + row] = r;
      }
    }
  };
  const long long pairs = static_cast<long long>(variables) * (variables - 1) / 2;
  const int shares = static_cast<int>(std::clamp<long long>(pairs / pairs_per_share, 1, std::max(1, threads)));
  std::vector<int> share_rows(static_cast<std::size_t>(shares) + 1, variables);
  share_rows[0] = 0;
  long long below = 0;
  for (int j = 0, share = 1; j < variables && share < shares; ++j) {
    below += variables - 1 - j;
    if (below * shares >= pairs * share) share_rows[static_cast<std::size_t>(share++)] = j + 1;
  }
  // An allocation that fails on a worker is rethrown here, after the join.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(shares));
  run_shares(shares, [&](int share) {
    const std::size_t at = static_cast<std::size_t>(share);
    try {
      round_rows(share_rows[at], share_rows[at + 1]);
    } catch (...) {
      failures[at] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace tarvona
