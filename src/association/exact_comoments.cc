#include "association/exact_comoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarvona {

namespace {

/// acc + a * b for a product that is exact and a sum that is exact, so a
/// fused multiply-add gives the very same double; used where the machine
/// has one because it halves the instructions of the inner loop.
inline double add_product(double acc, double a, double b) {
#ifdef __FMA__
  return __builtin_fma(a, b, acc);
#else
  return acc + a * b;
#endif
}

/// The power of two with exponent `exponent`, for -1022 to 1023.
double power_of_two(int exponent) { return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52); }

/// The exponent of the bound for values of magnitude up to `largest`: the
/// smallest power of two at least `largest`, kept between 2^-900 and 2^960
/// so that the split's constants and steps stay normal doubles.
int bound_exponent_for(double largest) {
  if (largest == 0.0 || !std::isfinite(largest)) return 0;
  int exponent = 0;
  const double fraction = std::frexp(largest, &exponent);  // largest = fraction * 2^exponent, fraction in [0.5, 1)
  if (fraction == 0.5) --exponent;
  return std::clamp(exponent, -900, 960);
}

/// Adds part a of x_j times part b of x_k to level a + b of every pair
/// (j, k >= j), for the `rows` observations of the sweep (1 or 2); a pair of
/// observations shares the loads and stores of the level sums.
template <int rows>
void add_level_products(int variables, const double* __restrict parts, double* __restrict level_sums,
                        std::size_t pairs) {
  const std::size_t size = static_cast<std::size_t>(variables);
  std::size_t start = 0;
  for (std::size_t j = 0; j < size; ++j) {
    const std::size_t length = size - j;
    double* __restrict level2 = level_sums + start;
    double* __restrict level3 = level_sums + pairs + start;
    double* __restrict level4 = level_sums + 2 * pairs + start;
    double* __restrict level5 = level_sums + 3 * pairs + start;
    double* __restrict level6 = level_sums + 4 * pairs + start;
    const double* __restrict first1 = parts + j;
    const double* __restrict first2 = parts + size + j;
    const double* __restrict first3 = parts + 2 * size + j;
    const double a1 = first1[0], a2 = first2[0], a3 = first3[0];
    const double* __restrict second1 = parts + 3 * size + j;
    const double* __restrict second2 = parts + 4 * size + j;
    const double* __restrict second3 = parts + 5 * size + j;
    const double b1 = rows == 2 ? second1[0] : 0.0;
    const double b2 = rows == 2 ? second2[0] : 0.0;
    const double b3 = rows == 2 ? second3[0] : 0.0;
    for (std::size_t i = 0; i < length; ++i) {
      double s2 = level2[i], s3 = level3[i], s4 = level4[i], s5 = level5[i], s6 = level6[i];
      s2 = add_product(s2, a1, first1[i]);
      s3 = add_product(s3, a1, first2[i]);
      s3 = add_product(s3, a2, first1[i]);
      s4 = add_product(s4, a1, first3[i]);
      s4 = add_product(s4, a2, first2[i]);
      s4 = add_product(s4, a3, first1[i]);
      s5 = add_product(s5, a2, first3[i]);
      s5 = add_product(s5, a3, first2[i]);
      s6 = add_product(s6, a3, first3[i]);
      if constexpr (rows == 2) {
        s2 = add_product(s2, b1, second1[i]);
        s3 = add_product(s3, b1, second2[i]);
        s3 = add_product(s3, b2, second1[i]);
        s4 = add_product(s4, b1, second3[i]);
        s4 = add_product(s4, b2, second2[i]);
        s4 = add_product(s4, b3, second1[i]);
        s5 = add_product(s5, b2, second3[i]);
        s5 = add_product(s5, b3, second2[i]);
        s6 = add_product(s6, b3, second3[i]);
      }
      level2[i] = s2;
      level3[i] = s3;
      level4[i] = s4;
      level5[i] = s5;
      level6[i] = s6;
    }
    start += length;
  }
}

/// hi + lo = a * b exactly, for a product far from overflow and underflow:
/// Dekker's product where the machine has no fused multiply-add; both give
/// the same two doubles, the rounded product and its exact error.
void exact_product(double a, double b, double& hi, double& lo) {
  hi = a * b;
#ifdef __FMA__
  lo = __builtin_fma(a, b, -hi);
#else
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double a_scaled = splitter * a;
  const double a_high = a_scaled - (a_scaled - a);
  const double a_low = a - a_high;
  const double b_scaled = splitter * b;
  const double b_high = b_scaled - (b_scaled - b);
  const double b_low = b - b_high;
  lo = ((a_high * b_high - hi) + a_high * b_low + a_low * b_high) + a_low * b_low;
#endif
}

}  // namespace

exact_comoments::exact_comoments(int variables)
    : variables_(variables),
      bounds_(static_cast<std::size_t>(variables), 1.0),
      bound_exponents_(static_cast<std::size_t>(variables), 0),
      largest_(static_cast<std::size_t>(variables), 0.0),
      scales_(static_cast<std::size_t>(variables), 0),
      scaled_(static_cast<std::size_t>(variables), 0),
      parts_(6 * static_cast<std::size_t>(variables), 0.0),
      is_leftover_(static_cast<std::size_t>(variables), 0) {
  const std::size_t pairs = static_cast<std::size_t>(variables) * (static_cast<std::size_t>(variables) + 1) / 2;
  level_sums_.assign(levels * pairs, 0.0);
  sums_.resize(pairs);
}

std::size_t exact_comoments::pair_index(int j, int k) const {
  if (j > k) std::swap(j, k);
  const std::size_t row = static_cast<std::size_t>(j);
  const std::size_t size = static_cast<std::size_t>(variables_);
  // Rows 0 .. j-1 of the upper triangle hold size + (size-1) + ... entries.
  return row * size - row * (row - 1) / 2 + static_cast<std::size_t>(k - j);
}

void exact_comoments::add(const double* values) {
  if (block_rows_ == 0) start_block(values);
  split_observation(0, values);
  add_level_products<1>(variables_, parts_.data(), level_sums_.data(), sums_.size());
  count_rows(1);
}

void exact_comoments::add_pair(const double* values, const double* next_values) {
  if (block_rows_ == 0) start_block(values);
  split_observation(0, values);
  split_observation(1, next_values);
  add_level_products<2>(variables_, parts_.data(), level_sums_.data(), sums_.size());
  count_rows(2);
}

void exact_comoments::count_rows(int rows) {
  observations_ += rows;
  block_rows_ += rows;
  // The first block is short: its bounds come from one observation only.
  // A block ends before another pair could take it past block_size.
  const int size = observations_ == block_rows_ ? first_block_size : block_size;
  if (block_rows_ >= size - 1) finish_block();
}

void exact_comoments::start_block(const double* values) {
  for (std::size_t j = 0; j < bounds_.size(); ++j) {
    const int exponent = bound_exponent_for(observations_ == 0 ? std::fabs(values[j]) : largest_[j]);
    bound_exponents_[j] = exponent;
    bounds_[j] = power_of_two(exponent);
    largest_[j] = 0.0;
  }
}

void exact_comoments::split_observation(int row, const double* values) {
  const std::size_t size = static_cast<std::size_t>(variables_);
  double* __restrict part1 = parts_.data() + 3 * static_cast<std::size_t>(row) * size;
  double* __restrict part2 = part1 + size;
  double* __restrict part3 = part2 + size;
  const double* __restrict bounds = bounds_.data();
  double* __restrict largest = largest_.data();
  std::uint64_t any_leftover = 0;
  for (std::size_t j = 0; j < size; ++j) {
    const double value = values[j];
    const double bound = bounds[j];
    const double magnitude = std::fabs(value);
    largest[j] = largest[j] < magnitude ? magnitude : largest[j];
    const bool inside = magnitude <= bound;
    const double x = inside ? value : 0.0;
    // Each parenthesis rounds; no step may be merged or reordered.
    const double constant1 = bound * 0x1.8p31;
    const double constant2 = bound * 0x1.8p10;
    const double constant3 = bound * 0x1.8p-11;
    const double high = (constant1 + x) - constant1;
    const double rest1 = x - high;
    const double middle = (constant2 + rest1) - constant2;
    const double rest2 = rest1 - middle;
    const double low = (constant3 + rest2) - constant3;
    const double rest3 = rest2 - low;
    const double inverse = 1.0 / bound;
    part1[j] = high * inverse;
    part2[j] = middle * inverse;
    part3[j] = low * inverse;
    any_leftover |= (inside && rest3 == 0.0) ? 0 : 1;
  }
  if (any_leftover == 0) return;

  // The values the split cannot take whole: none of their parts stays, and
  // each of their products with the observation's values goes into the
  // exact sums. A pair of two such values is added once.
  leftovers_.clear();
  for (std::size_t j = 0; j < size; ++j) {
    const double value = values[j];
    const double bound = bounds[j];
    bool leftover = !(std::fabs(value) <= bound);
    if (!leftover) {
      const double rest1 = value - ((bound * 0x1.8p31 + value) - bound * 0x1.8p31);
      const double rest2 = rest1 - ((bound * 0x1.8p10 + rest1) - bound * 0x1.8p10);
      const double rest3 = rest2 - ((bound * 0x1.8p-11 + rest2) - bound * 0x1.8p-11);
      leftover = rest3 != 0.0;
    }
    if (leftover) {
      leftovers_.push_back(static_cast<int>(j));
      is_leftover_[j] = 1;
      part1[j] = 0.0;
      part2[j] = 0.0;
      part3[j] = 0.0;
    }
  }
  for (int j : leftovers_) {
    const double x = values[j];
    if (!std::isfinite(x)) continue;
    for (int k = 0; k < variables_; ++k) {
      if (is_leftover_[static_cast<std::size_t>(k)] && k < j) continue;
      const double y = values[k];
      if (y == 0.0 || !std::isfinite(y)) continue;
      add_exact_product(j, k, x, y);
    }
  }
  for (int j : leftovers_) is_leftover_[static_cast<std::size_t>(j)] = 0;
}

void exact_comoments::add_exact_product(int j, int k, double x, double y) {
  for (const auto& [variable, value] : {std::pair{j, x}, std::pair{k, y}}) {
    const std::size_t index = static_cast<std::size_t>(variable);
    if (!scaled_[index]) {
      scales_[index] = bound_exponent_for(std::fabs(value));
      scaled_[index] = 1;
    }
  }
  const double a = std::ldexp(x, -scales_[static_cast<std::size_t>(j)]);
  const double b = std::ldexp(y, -scales_[static_cast<std::size_t>(k)]);
  double hi = 0.0, lo = 0.0;
  exact_product(a, b, hi, lo);
  exact_sum& sum = sums_[pair_index(j, k)];
  sum.add(hi);
  sum.add(lo);
}

void exact_comoments::finish_block() {
  // A variable's scale is fixed by its first bound with nonzero values.
  for (std::size_t j = 0; j < scales_.size(); ++j) {
    if (!scaled_[j] && largest_[j] > 0.0) {
      scales_[j] = bound_exponents_[j];
      scaled_[j] = 1;
    }
  }
  const std::size_t pairs = sums_.size();
  std::size_t index = 0;
  for (int j = 0; j < variables_; ++j) {
    for (int k = j; k < variables_; ++k, ++index) {
      const int shift = bound_exponents_[static_cast<std::size_t>(j)] + bound_exponents_[static_cast<std::size_t>(k)] -
                        scales_[static_cast<std::size_t>(j)] - scales_[static_cast<std::size_t>(k)];
      for (int level = 0; level < levels; ++level) {
        double& level_sum = level_sums_[static_cast<std::size_t>(level) * pairs + index];
        if (level_sum != 0.0) sums_[index].add(std::ldexp(level_sum, shift));
        level_sum = 0.0;
      }
    }
  }
  block_rows_ = 0;
}

void exact_comoments::finish() {
  if (block_rows_ > 0) finish_block();
}

const exact_sum& exact_comoments::products(int j, int k) const { return sums_[pair_index(j, k)]; }

}  // namespace tarvona
