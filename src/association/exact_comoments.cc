#include "association/exact_comoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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

/// Doubles in the widest vector the kernels are laid out for.
constexpr std::size_t vector_doubles = 8;

/// The nine products of the parts x1..x3 of one value with the parts y1..y3
/// of another, each added to its level a + b.
struct level_sums_of_pair {
  double s2, s3, s4, s5, s6;
  inline void add(double x1, double x2, double x3, double y1, double y2, double y3) {
    s2 = add_product(s2, x1, y1);
    s3 = add_product(s3, x1, y2);
    s3 = add_product(s3, x2, y1);
    s4 = add_product(s4, x1, y3);
    s4 = add_product(s4, x2, y2);
    s4 = add_product(s4, x3, y1);
    s5 = add_product(s5, x2, y3);
    s5 = add_product(s5, x3, y2);
    s6 = add_product(s6, x3, y3);
  }
};

/// How many of the parts of the values of one sweep are not all zero: one
/// for whole numbers of up to 21 bits below the bound (Likert items, counts),
/// whose parts 2 and 3 are 0, three otherwise.
enum class part_shape { first_only, all };

/// Adds part a of x_j times part b of x_k to level a + b of every pair
/// (j, k >= j), for the `rows` observations of the sweep (1 to 4); the
/// observations of a sweep share the loads and stores of the level sums.
/// `row_shape` tells for variable j whether its parts 2 and 3 are zero in
/// every observation of the sweep, `all_shape` whether that holds for every
/// variable. Products with a zero part are left out: a level sum starts at
/// +0 and adding +0 or -0 to it never changes it, so the sums keep their
/// bits.
template <int rows>
void add_level_products(std::size_t first_row, std::size_t end_row, std::size_t width,
                        const double* __restrict parts, const char* row_shape, part_shape all_shape,
                        double* __restrict level_sums) {
  const std::size_t level_size = (end_row - first_row) * width;
  for (std::size_t j = first_row; j < end_row; ++j) {
    // From the vector boundary at or below j to the padded end of the row:
    // a few pairs below the diagonal are computed and never used, so that
    // no row ends in a scalar remainder.
    const std::size_t first = j / vector_doubles * vector_doubles;
    const std::size_t length = width - first;
    double* __restrict level2 = level_sums + (j - first_row) * width + first;
    double* __restrict level3 = level2 + level_size;
    double* __restrict level4 = level3 + level_size;
    double* __restrict level5 = level4 + level_size;
    double* __restrict level6 = level5 + level_size;
    // Part a of row r: parts + (3 r + a) * width.
    const double* __restrict r0a = parts + first;
    const double* __restrict r0b = parts + width + first;
    const double* __restrict r0c = parts + 2 * width + first;
    const double* __restrict r1a = parts + 3 * width + first;
    const double* __restrict r1b = parts + 4 * width + first;
    const double* __restrict r1c = parts + 5 * width + first;
    const double* __restrict r2a = parts + 6 * width + first;
    const double* __restrict r2b = parts + 7 * width + first;
    const double* __restrict r2c = parts + 8 * width + first;
    const double* __restrict r3a = parts + 9 * width + first;
    const double* __restrict r3b = parts + 10 * width + first;
    const double* __restrict r3c = parts + 11 * width + first;
    const std::size_t own = j - first;
    const double x0a = r0a[own], x0b = r0b[own], x0c = r0c[own];
    const double x1a = r1a[own], x1b = r1b[own], x1c = r1c[own];
    const double x2a = r2a[own], x2b = r2b[own], x2c = r2c[own];
    const double x3a = r3a[own], x3b = r3b[own], x3c = r3c[own];
    if (all_shape == part_shape::first_only) {
      // Every value whole: one product per observation, all at level 2.
      for (std::size_t i = 0; i < length; ++i) {
        double sum = level2[i];
        sum = add_product(sum, x0a, r0a[i]);
        if constexpr (rows >= 2) sum = add_product(sum, x1a, r1a[i]);
        if constexpr (rows >= 3) sum = add_product(sum, x2a, r2a[i]);
        if constexpr (rows >= 4) sum = add_product(sum, x3a, r3a[i]);
        level2[i] = sum;
      }
    } else if (row_shape[j] == static_cast<char>(part_shape::first_only)) {
      // x_j whole: its first part times each part of x_k, levels 2 to 4.
      for (std::size_t i = 0; i < length; ++i) {
        double s2 = level2[i], s3 = level3[i], s4 = level4[i];
        s2 = add_product(s2, x0a, r0a[i]);
        s3 = add_product(s3, x0a, r0b[i]);
        s4 = add_product(s4, x0a, r0c[i]);
        if constexpr (rows >= 2) {
          s2 = add_product(s2, x1a, r1a[i]);
          s3 = add_product(s3, x1a, r1b[i]);
          s4 = add_product(s4, x1a, r1c[i]);
        }
        if constexpr (rows >= 3) {
          s2 = add_product(s2, x2a, r2a[i]);
          s3 = add_product(s3, x2a, r2b[i]);
          s4 = add_product(s4, x2a, r2c[i]);
        }
        if constexpr (rows >= 4) {
          s2 = add_product(s2, x3a, r3a[i]);
          s3 = add_product(s3, x3a, r3b[i]);
          s4 = add_product(s4, x3a, r3c[i]);
        }
        level2[i] = s2;
        level3[i] = s3;
        level4[i] = s4;
      }
    } else {
      for (std::size_t i = 0; i < length; ++i) {
        level_sums_of_pair sums{level2[i], level3[i], level4[i], level5[i], level6[i]};
        sums.add(x0a, x0b, x0c, r0a[i], r0b[i], r0c[i]);
        if constexpr (rows >= 2) sums.add(x1a, x1b, x1c, r1a[i], r1b[i], r1c[i]);
        if constexpr (rows >= 3) sums.add(x2a, x2b, x2c, r2a[i], r2b[i], r2c[i]);
        if constexpr (rows >= 4) sums.add(x3a, x3b, x3c, r3a[i], r3b[i], r3c[i]);
        level2[i] = sums.s2;
        level3[i] = sums.s3;
        level4[i] = sums.s4;
        level5[i] = sums.s5;
        level6[i] = sums.s6;
      }
    }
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

exact_comoments::exact_comoments(int variables, int first_row, int end_row, std::size_t overflow_limit)
    : variables_(variables),
      first_row_(first_row),
      end_row_(end_row),
      bounds_(static_cast<std::size_t>(variables), 1.0),
      inverse_bounds_(static_cast<std::size_t>(variables), 1.0),
      bound_exponents_(static_cast<std::size_t>(variables), 0),
      largest_(static_cast<std::size_t>(variables), 0.0),
      scales_(static_cast<std::size_t>(variables), 0),
      inverse_scales_(static_cast<std::size_t>(variables), 1.0),
      scaled_(static_cast<std::size_t>(variables), 0),
      sums_(triangle_index(end_row, end_row) - triangle_index(first_row, first_row), overflow_limit),
      is_leftover_(static_cast<std::size_t>(variables), 0),
      whole_(static_cast<std::size_t>(variables), 0) {
  const std::size_t size = static_cast<std::size_t>(variables);
  width_ = (size + vector_doubles - 1) / vector_doubles * vector_doubles;
  parts_.assign(3 * sweep_rows * width_, 0.0);
  level_sums_.assign(levels * static_cast<std::size_t>(end_row - first_row) * width_, 0.0);
  // Worker threads allocate nothing while they add, but for a pair's whole
  // exact_sum when one is needed (pair_sums).
  leftovers_.reserve(size);
}

long double exact_comoments::bytes_for(long long variables) {
  // The level sums take a whole padded row for every row of the triangle.
  const long double size = static_cast<long double>(variables);
  const long double width = static_cast<long double>((variables + vector_doubles - 1) / vector_doubles * vector_doubles);
  const long double pairs = size * (size + 1) / 2;
  return levels * size * width * sizeof(double) + pairs * pair_sums::bytes_per_sum;
}

std::size_t exact_comoments::triangle_index(int j, int k) const {
  const std::size_t row = static_cast<std::size_t>(j);
  const std::size_t size = static_cast<std::size_t>(variables_);
  // Rows 0 .. j-1 of the upper triangle hold size + (size-1) + ... entries.
  return row * size - row * (row - 1) / 2 + static_cast<std::size_t>(k - j);
}

std::size_t exact_comoments::pair_index(int j, int k) const {
  if (j > k) std::swap(j, k);
  return triangle_index(j, k) - triangle_index(first_row_, first_row_);
}

bool exact_comoments::holds(int j, int k) const {
  const int row = j < k ? j : k;
  return row >= first_row_ && row < end_row_;
}

void exact_comoments::add_rows(const double* rows, int count) {
  const std::size_t size = static_cast<std::size_t>(variables_);
  const std::size_t first = static_cast<std::size_t>(first_row_);
  const std::size_t end = static_cast<std::size_t>(end_row_);
  // Many of the new rows past the bounds of the current block: a new block
  // with wider ones costs less than these values' products one at a time.
  if (block_rows_ > 0 && outside_bounds(rows, std::min(count, block_size - block_rows_)) > variables_) finish_block();
  for (; count > 0; count -= sweep_rows, rows += sweep_rows * size) {
    if (block_rows_ == 0) start_block(rows, std::min(count, block_size));
    const int taken = count < sweep_rows ? count : sweep_rows;
    for (int r = 0; r < taken; ++r) split_observation(r, rows + static_cast<std::size_t>(r) * size);
    const part_shape shape = find_shapes(taken) ? part_shape::first_only : part_shape::all;
    const char* row_shapes = whole_.data();
    double* level_sums = level_sums_.data();
    switch (taken) {
      case 1: add_level_products<1>(first, end, width_, parts_.data(), row_shapes, shape, level_sums); break;
      case 2: add_level_products<2>(first, end, width_, parts_.data(), row_shapes, shape, level_sums); break;
      case 3: add_level_products<3>(first, end, width_, parts_.data(), row_shapes, shape, level_sums); break;
      default: add_level_products<4>(first, end, width_, parts_.data(), row_shapes, shape, level_sums); break;
    }
    count_rows(taken);
  }
}

bool exact_comoments::find_shapes(int rows) {
  // Parts 2 and 3 of the sweep's rows, or-ed bit by bit: zero exactly when
  // every one of them is +0 or -0.
  const std::size_t size = static_cast<std::size_t>(variables_);
  std::uint64_t any_lower = 0;
  for (std::size_t j = 0; j < size; ++j) {
    std::uint64_t lower = 0;
    for (int r = 0; r < rows; ++r) {
      const double* part2 = parts_.data() + (3 * static_cast<std::size_t>(r) + 1) * width_;
      lower |= std::bit_cast<std::uint64_t>(part2[j]) | std::bit_cast<std::uint64_t>(part2[width_ + j]);
    }
    lower &= ~(1ULL << 63);
    whole_[j] = lower == 0 ? static_cast<char>(part_shape::first_only) : static_cast<char>(part_shape::all);
    any_lower |= lower;
  }
  return any_lower == 0;
}

void exact_comoments::count_rows(int rows) {
  observations_ += rows;
  block_rows_ += rows;
  // A block ends before another sweep could take it past block_size.
  if (block_rows_ > block_size - sweep_rows) finish_block();
}

void exact_comoments::start_block(const double* values, int rows) {
  // The bounds of the values the block sees first (as many of its rows as
  // are at hand), so that few of them miss the split, however few the
  // observations; infinities are left out, as they miss it anyway.
  const std::size_t size = static_cast<std::size_t>(variables_);
  std::fill(largest_.begin(), largest_.end(), 0.0);
  double* __restrict largest = largest_.data();
  for (int r = 0; r < rows; ++r, values += size) {
    for (std::size_t j = 0; j < size; ++j) {
      const double magnitude = std::fabs(values[j]);
      const bool finite = magnitude <= std::numeric_limits<double>::max();
      largest[j] = finite && largest[j] < magnitude ? magnitude : largest[j];
    }
  }
  for (std::size_t j = 0; j < size; ++j) {
    const int exponent = bound_exponent_for(largest_[j]);
    bound_exponents_[j] = exponent;
    bounds_[j] = power_of_two(exponent);
    inverse_bounds_[j] = power_of_two(-exponent);
    largest_[j] = 0.0;
  }
}

int exact_comoments::outside_bounds(const double* values, int rows) const {
  const std::size_t size = static_cast<std::size_t>(variables_);
  int outside = 0;
  for (int r = 0; r < rows; ++r, values += size) {
    for (std::size_t j = 0; j < size; ++j) {
      const double magnitude = std::fabs(values[j]);
      outside += (magnitude > bounds_[j] && magnitude <= std::numeric_limits<double>::max()) ? 1 : 0;
    }
  }
  return outside;
}

void exact_comoments::split_observation(int row, const double* values) {
  const std::size_t size = static_cast<std::size_t>(variables_);
  double* __restrict part1 = parts_.data() + 3 * static_cast<std::size_t>(row) * width_;
  double* __restrict part2 = part1 + width_;
  double* __restrict part3 = part2 + width_;
  const double* __restrict bounds = bounds_.data();
  const double* __restrict inverses = inverse_bounds_.data();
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
    const double inverse = inverses[j];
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
      if ((is_leftover_[static_cast<std::size_t>(k)] && k < j) || !holds(j, k)) continue;
      const double y = values[k];
      if (y == 0.0 || !std::isfinite(y)) continue;
      add_exact_product(j, k, x, y);
    }
  }
  for (int j : leftovers_) is_leftover_[static_cast<std::size_t>(j)] = 0;
}

void exact_comoments::add_exact_product(int j, int k, double x, double y) {
  // Multiplying by the inverse scale, a normal power of two, rounds as
  // std::ldexp does, and costs no call.
  const double a = x * inverse_scale(j, x);
  const double b = y * inverse_scale(k, y);
  double hi = 0.0, lo = 0.0;
  exact_product(a, b, hi, lo);
  const std::size_t index = pair_index(j, k);
  sums_.add(index, hi);
  sums_.add(index, lo);
}

double exact_comoments::inverse_scale(int variable, double value) {
  const std::size_t index = static_cast<std::size_t>(variable);
  if (!scaled_[index]) set_scale(index, bound_exponent_for(std::fabs(value)));
  return inverse_scales_[index];
}

void exact_comoments::set_scale(std::size_t variable, int exponent) {
  scales_[variable] = exponent;
  inverse_scales_[variable] = power_of_two(-exponent);
  scaled_[variable] = 1;
}

void exact_comoments::finish_block() {
  // A variable's scale is fixed by its first bound with nonzero values.
  for (std::size_t j = 0; j < scales_.size(); ++j) {
    if (!scaled_[j] && largest_[j] > 0.0) set_scale(j, bound_exponents_[j]);
  }
  const std::size_t size = static_cast<std::size_t>(variables_);
  const std::size_t first = static_cast<std::size_t>(first_row_);
  const std::size_t level_size = (static_cast<std::size_t>(end_row_) - first) * width_;
  std::size_t index = 0;
  for (std::size_t j = first; j < static_cast<std::size_t>(end_row_); ++j) {
    for (std::size_t k = j; k < size; ++k, ++index) {
      const int shift = bound_exponents_[j] + bound_exponents_[k] - scales_[j] - scales_[k];
      // Scaling by a power of two is exact while it stays a normal double.
      const bool in_range = shift > -800 && shift < 800;
      const double factor = in_range ? power_of_two(shift) : 1.0;
      for (std::size_t level = 0; level < levels; ++level) {
        const double level_sum = level_sums_[level * level_size + (j - first) * width_ + k];
        if (level_sum != 0.0) sums_.add(index, in_range ? level_sum * factor : std::ldexp(level_sum, shift));
      }
    }
  }
  std::fill(level_sums_.begin(), level_sums_.end(), 0.0);
  block_rows_ = 0;
}

void exact_comoments::finish() {
  if (block_rows_ > 0) finish_block();
}

}  // namespace tarvona
