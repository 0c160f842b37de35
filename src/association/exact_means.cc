#include "association/exact_means.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarvona {

namespace {

/// The exact parts of a value within its variable's bound; the low part is
/// rest - middle, 0 exactly when the two are equal.
struct split_value {
  double high, rest, middle;
};

/// Splits `value` (of magnitude at most `bound`) into parts whose sum is
/// `value` exactly. The order of the operations is the point: each
/// parenthesis rounds, and no step may be merged or reordered.
inline split_value split(double value, double bound) {
  const double upper = bound * 0x1p12;
  const double lower = bound * 0x1p-29;
  const double high = (upper + value) - upper;
  const double rest = value - high;
  return {high, rest, (lower + rest) - lower};
}

/// The bound for values of magnitude up to `largest`: a power of two of at
/// least twice that, between 2^-900 and 2^1000 so that the bound times 2^12
/// and times 2^-29 stay normal doubles; 1 when nothing but zeros was seen.
double bound_for(double largest) {
  if (largest == 0.0) return 1.0;
  const int exponent = static_cast<int>((std::bit_cast<std::uint64_t>(largest) >> 52) & 0x7ff) - 1023;
  const int bound_exponent = std::clamp(exponent + 2, -900, 1000);
  return std::bit_cast<double>(static_cast<std::uint64_t>(bound_exponent + 1023) << 52);
}

/// Adds the high and middle parts of the values of `rows` observations (1
/// or 2) to their sums and keeps the largest magnitudes; true when some
/// value is outside its bound (or not a number) or has a low part, which
/// this leaves out. Values outside their bound are split as 0. Two rows
/// share the loads and stores of the sums.
template <int rows>
bool split_rows(std::size_t size, const double* __restrict first, const double* __restrict second,
                const double* __restrict bounds, double* __restrict high_sums, double* __restrict middle_sums,
                double* __restrict largest) {
  std::uint64_t leftovers = 0;
  for (std::size_t j = 0; j < size; ++j) {
    const double bound = bounds[j];
    // Multiples of the same step far below U (or L): exact in any order.
    double high = high_sums[j];
    double middle = middle_sums[j];
    double most = largest[j];
    for (int r = 0; r < rows; ++r) {
      const double value = r == 0 ? first[j] : second[j];
      const double magnitude = std::fabs(value);
      most = most < magnitude ? magnitude : most;
      const bool inside = magnitude <= bound;
      const split_value parts = split(inside ? value : 0.0, bound);
      high += parts.high;
      middle += parts.middle;
      leftovers |= (inside && parts.middle == parts.rest) ? 0 : 1;
    }
    largest[j] = most;
    high_sums[j] = high;
    middle_sums[j] = middle;
  }
  return leftovers != 0;
}

}  // namespace

exact_means::exact_means(int variables)
    : sums_(static_cast<std::size_t>(variables)),
      bounds_(static_cast<std::size_t>(variables), 1.0),
      high_sums_(static_cast<std::size_t>(variables), 0.0),
      middle_sums_(static_cast<std::size_t>(variables), 0.0),
      largest_(static_cast<std::size_t>(variables), 0.0) {}

void exact_means::add(const double* values) {
  if (block_rows_ == 0) start_block(values);
  if (split_rows<1>(sums_.size(), values, values, bounds_.data(), high_sums_.data(), middle_sums_.data(),
                    largest_.data())) {
    add_leftovers(values);
  }
  count_rows(1);
}

void exact_means::add_pair(const double* values, const double* next_values) {
  if (block_rows_ == 0) start_block(values);
  if (split_rows<2>(sums_.size(), values, next_values, bounds_.data(), high_sums_.data(), middle_sums_.data(),
                    largest_.data())) {
    add_leftovers(values);
    add_leftovers(next_values);
  }
  count_rows(2);
}

void exact_means::count_rows(int rows) {
  observations_ += rows;
  block_rows_ += rows;
  // The first block is short: its bounds come from one observation only.
  // A block ends before another pair could take it past block_size.
  const int size = observations_ == block_rows_ ? first_block_size : block_size;
  if (block_rows_ >= size - 1) finish_block();
}

void exact_means::add_leftovers(const double* values) {
  for (std::size_t j = 0; j < sums_.size(); ++j) {
    const double value = values[j];
    if (!(std::fabs(value) <= bounds_[j])) {
      sums_[j].add(value);
    } else {
      const split_value parts = split(value, bounds_[j]);
      if (parts.middle != parts.rest) sums_[j].add(parts.rest - parts.middle);
    }
  }
}

void exact_means::start_block(const double* values) {
  for (std::size_t j = 0; j < sums_.size(); ++j) {
    bounds_[j] = bound_for(observations_ == 0 ? std::fabs(values[j]) : largest_[j]);
    largest_[j] = 0.0;
  }
}

void exact_means::finish_block() {
  for (std::size_t j = 0; j < sums_.size(); ++j) {
    sums_[j].add(high_sums_[j]);
    sums_[j].add(middle_sums_[j]);
    high_sums_[j] = 0.0;
    middle_sums_[j] = 0.0;
  }
  block_rows_ = 0;
}

double exact_means::mean(int j) const { return total(j).quotient(static_cast<std::uint32_t>(observations_)); }

exact_sum exact_means::total(int j) const {
  const std::size_t index = static_cast<std::size_t>(j);
  exact_sum sum = sums_[index];
  sum.add(high_sums_[index]);
  sum.add(middle_sums_[index]);
  return sum;
}

}  // namespace tarvona
