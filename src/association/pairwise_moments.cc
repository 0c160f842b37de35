/*
 * Splits streamed rows with NaN gaps between two moment_streams: complete rows go to a p-variable
 * stream, the others to a 4p-variable stream of values, presence indicators and the two exact
 * halves of each square. finish_streams turns both into partial_moments once. finish_pairwise then
 * builds each pair's exact joint count and sums by adding the complete rows' sums to the matching
 * products of the incomplete pass, and rounds means, deviations, covariances and correlations from
 * those. Without any incomplete row it returns the complete pass's results as they are.
 */
#include "association/pairwise_moments.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "association/moment_rounding.h"

namespace tarvona {

namespace {

/// The whole number an exact sum of indicator products holds.
std::uint64_t whole_count(const exact_number& number) {
  // An indicator product sum is a whole number held as magnitude times 2^exponent: a count of 12
  // held as 3 with exponent 2 gives 3 << 2 = 12.
  if (number.magnitude.is_zero()) return 0;
  return number.magnitude.bits_from(0) << number.exponent;
}

// difference gives a - b, so b's sign is flipped first; a zero b is left unflipped.
exact_number sum(const exact_number& a, const exact_number& b) {
  exact_number negated = b;
  if (!negated.magnitude.is_zero()) negated.negative = !negated.negative;
  return without_trailing_zeros(difference(a, negated));
}

// finish_partial needs one label per variable; the numbers 1 to count serve.
std::vector<std::string> numbered_labels(int count) {
  std::vector<std::string> labels;
  for (int j = 0; j < count; ++j) labels.push_back(std::to_string(j + 1));
  return labels;
}

/// One pair's exact count and sums over its joint observations.
struct joint_sums {
  std::uint64_t count = 0;
  exact_number total_j, total_k, squares_j, squares_k, products;
};

}  // namespace

pairwise_moment_stream::pairwise_moment_stream(int variables, int threads)
    : variables_(variables),
      threads_(threads),
      row_(static_cast<std::size_t>(variables)),
      missing_(static_cast<std::size_t>(variables), 0),
      complete_stream_(std::make_unique<moment_stream>(variables, threads)) {}

pairwise_moment_stream::~pairwise_moment_stream() = default;

// Counts every observation and each NaN per variable. A complete row is copied into the complete
// stream; an incomplete one goes into the 4p-wide stream, which is made at the first such row.
bool pairwise_moment_stream::commit_row() {
  ++observations_;
  const std::size_t p = static_cast<std::size_t>(variables_);
  bool incomplete = false;
  for (std::size_t j = 0; j < p; ++j) {
    if (std::isnan(row_[j])) {
      ++missing_[j];
      incomplete = true;
    }
  }
  if (!incomplete) {
    ++complete_;
    double* target = complete_stream_->next_row();
    for (std::size_t j = 0; j < p; ++j) target[j] = row_[j];
    complete_stream_->commit_row();
    return false;
  }
  if (!incomplete_) incomplete_ = std::make_unique<moment_stream>(4 * variables_, threads_);
  ++incomplete_count_;
  double* target = incomplete_->next_row();
  for (std::size_t j = 0; j < p; ++j) {
    const double x = row_[j];
    const bool present = !std::isnan(x);
    // A missing value becomes 0 with indicator 0, so its products with any other column add
    // nothing.
    const double value = present ? x : 0.0;
    const double square = value * value;
    target[j] = value;
    target[p + j] = present ? 1.0 : 0.0;
    target[2 * p + j] = square;
    // The square's rounding error, exact: square + error is value^2.
    target[3 * p + j] = std::fma(value, value, -square);
  }
  incomplete_->commit_row();
  return true;
}

void pairwise_moment_stream::finish_streams() {
  // Runs once; later calls reuse the sums, so finish_listwise and finish_pairwise may both be
  // called.
  if (complete_sums_) return;
  complete_sums_ =
      std::make_unique<partial_moments>(complete_stream_->finish_partial(numbered_labels(variables_)));
  if (incomplete_)
    incomplete_sums_ =
        std::make_unique<partial_moments>(incomplete_->finish_partial(numbered_labels(4 * variables_)));
}

exact_moments_result pairwise_moment_stream::finish_listwise() {
  finish_streams();
  return complete_sums_->finish();
}

pairwise_moments_result pairwise_moment_stream::finish_pairwise() {
  finish_streams();
  const int p = variables_;
  const std::size_t size = static_cast<std::size_t>(p);
  pairwise_moments_result result;
  result.observations = observations_;
  result.complete = complete_;
  result.missing = missing_;
  // Every pair starts with the complete rows as its joint count; the incomplete rows are added per
  // pair below.
  result.pair_counts.assign(size * size, complete_);
  // No incomplete row: the complete pass's own results, the same bits as the listwise moments.
  // covariances stays empty.
  if (!incomplete_sums_) {
    const exact_moments_result moments = complete_sums_->finish();
    if (moments.not_finite >= 0) {
      result.failed = pairwise_moments_result::failure::not_finite;
      result.first = moments.not_finite;
      return result;
    }
    result.means = moments.means;
    result.deviations = moments.deviations;
    result.correlations = moments.correlations;
    result.constant = moments.constant;
    return result;
  }
  const partial_moments& whole = *complete_sums_;
  const partial_moments& part = *incomplete_sums_;
  for (int j = 0; j < p; ++j) {
    // A non-finite value in either pass fails the variable before any exact arithmetic is done.
    if (!whole.finite(j) || !part.finite(j)) {
      result.failed = pairwise_moments_result::failure::not_finite;
      result.first = j;
      return result;
    }
  }
  // Column indices in the 4p-wide pass: values, indicators, rounded squares and square errors, in
  // blocks of p.
  const auto x = [](int j) { return j; };
  const auto m = [p](int j) { return p + j; };
  const auto high = [p](int j) { return 2 * p + j; };
  const auto low = [p](int j) { return 3 * p + j; };
  const std::uint64_t complete = static_cast<std::uint64_t>(complete_);
  // joint(j, j) gives variable j's own count and sums, since m_j m_j is m_j itself.
  const auto joint = [&](int j, int k) {
    joint_sums sums;
    sums.count = complete + whole_count(part.products(m(j), m(k)));
    sums.total_j = sum(whole.total(j), part.products(x(j), m(k)));
    sums.total_k = sum(whole.total(k), part.products(x(k), m(j)));
    sums.squares_j =
        sum(sum(whole.products(j, j), part.products(high(j), m(k))), part.products(low(j), m(k)));
    sums.squares_k =
        sum(sum(whole.products(k, k), part.products(high(k), m(j))), part.products(low(k), m(j)));
    sums.products = sum(whole.products(j, k), part.products(x(j), x(k)));
    return sums;
  };
  // The first failure is kept; the counts are filled in whatever fails.
  const auto fail = [&](pairwise_moments_result::failure failed, int first, int second, std::uint64_t count) {
    if (result.failed != pairwise_moments_result::failure::none) return;
    result.failed = failed;
    result.first = first;
    result.second = second;
    result.joint = count;
  };
  std::vector<exact_number> variances(size);
  std::vector<char> is_constant(size, 0);
  for (int j = 0; j < p; ++j) {
    const joint_sums own = joint(j, j);
    result.pair_counts[static_cast<std::size_t>(j) * size + static_cast<std::size_t>(j)] =
        static_cast<long long>(own.count);
    // A variable with no present value gets mean and deviation 0 and is marked constant, so no
    // correlation is computed for it.
    if (own.count == 0) {
      fail(pairwise_moments_result::failure::no_answers, j, -1, 0);
      result.means.push_back(0.0);
      result.deviations.push_back(0.0);
      is_constant[static_cast<std::size_t>(j)] = 1;
      continue;
    }
    result.means.push_back(rounded_mean(own.total_j, own.count));
    // n times the sum of squares minus the total squared: n^2 times the variance about the
    // variable's own present values.
    variances[static_cast<std::size_t>(j)] =
        scaled_covariance(own.total_j, own.total_j, own.squares_j, own.count);
    // A variance of 0 is no failure here: the variable is listed as constant and keeps 0
    // correlations.
    if (variances[static_cast<std::size_t>(j)].magnitude.is_zero()) {
      result.constant.push_back(j);
      is_constant[static_cast<std::size_t>(j)] = 1;
      result.deviations.push_back(0.0);
    } else {
      result.deviations.push_back(rounded_deviation(variances[static_cast<std::size_t>(j)], own.count));
    }
  }
  result.correlations.assign(size * size, 0.0);
  result.covariances.assign(size * size, 0.0);
  // D / (n (n - 1)), rounded once; 0 with fewer than two joint observations.
  const auto covariance_of = [](const exact_number& scaled, std::uint64_t count) {
    // D is n^2 times the divisor-n covariance, so dividing by n (n - 1) gives the divisor n - 1
    // one; with 4 joint rows, D / 12.
    return count < 2 ? 0.0 : rounded_mean(scaled, count * (count - 1));
  };
  for (int j = 0; j < p; ++j) {
    const std::size_t row = static_cast<std::size_t>(j);
    const std::uint64_t own = static_cast<std::uint64_t>(result.pair_counts[row * size + row]);
    result.covariances[row * size + row] = covariance_of(variances[row], own);
    // A constant variable keeps a diagonal of 0.
    if (!is_constant[row]) result.correlations[row * size + row] = 1.0;
    for (int k = j + 1; k < p; ++k) {
      const std::size_t column = static_cast<std::size_t>(k);
      const joint_sums pair = joint(j, k);
      result.pair_counts[row * size + column] = static_cast<long long>(pair.count);
      result.pair_counts[column * size + row] = static_cast<long long>(pair.count);
      // Fewer than 3 joint rows is a failure, but this pair's covariance is still filled in;
      // correlations stop once any failure is recorded.
      if (pair.count < 3) fail(pairwise_moments_result::failure::few_joint, j, k, pair.count);
      const exact_number covariance = scaled_covariance(pair.total_j, pair.total_k, pair.products, pair.count);
      result.covariances[row * size + column] = covariance_of(covariance, pair.count);
      result.covariances[column * size + row] = result.covariances[row * size + column];
      if (result.failed != pairwise_moments_result::failure::none || is_constant[row] || is_constant[column])
        continue;
      // Both variances are recomputed over the pair's joint rows, not each variable's own, so the
      // correlation uses the means and spreads of the same rows.
      const exact_number variance_j =
          scaled_covariance(pair.total_j, pair.total_j, pair.squares_j, pair.count);
      const exact_number variance_k =
          scaled_covariance(pair.total_k, pair.total_k, pair.squares_k, pair.count);
      // Constant over the joint rows though not over its own: a constant_joint failure that names
      // the constant variable first.
      if (variance_j.magnitude.is_zero() || variance_k.magnitude.is_zero()) {
        const bool first_constant = variance_j.magnitude.is_zero();
        fail(pairwise_moments_result::failure::constant_joint, first_constant ? j : k, first_constant ? k : j,
             pair.count);
        continue;
      }
      const double r = rounded_correlation(covariance, variance_j, variance_k);
      result.correlations[row * size + column] = r;
      result.correlations[column * size + row] = r;
    }
  }
  return result;
}

}  // namespace tarvona
