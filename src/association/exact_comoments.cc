#include "association/exact_comoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tarvona {

namespace {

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

/// The vectors of the machine the file is built for, and the tile of pairs
/// the product kernel keeps in registers: `tile_rows` variables j by
/// `tile_vectors` vectors of variables k. The tile fills the 16 vector
/// registers of SSE2 and AVX2 without spilling (32 with AVX-512), with room
/// for the loaded values of k of up to three terms, the broadcast value of
/// j and, without fused multiply-add, a product: a tile that fills every
/// register (6 x 2 with AVX2) was seen to spill its sums to the stack.
#if defined(__AVX512F__)
using vector = __m512d;
constexpr std::size_t lanes = 8;
constexpr std::size_t tile_rows = 8;
constexpr std::size_t tile_vectors = 2;
inline vector load(const double* p) { return _mm512_loadu_pd(p); }
inline void store(double* p, vector v) { _mm512_storeu_pd(p, v); }
inline vector broadcast(double x) { return _mm512_set1_pd(x); }
inline vector add_products(vector acc, vector a, vector b) { return _mm512_fmadd_pd(a, b, acc); }
#elif defined(__AVX__)
using vector = __m256d;
constexpr std::size_t lanes = 4;
constexpr std::size_t tile_rows = 4;
constexpr std::size_t tile_vectors = 2;
inline vector load(const double* p) { return _mm256_loadu_pd(p); }
inline void store(double* p, vector v) { _mm256_storeu_pd(p, v); }
inline vector broadcast(double x) { return _mm256_set1_pd(x); }
#ifdef __FMA__
inline vector add_products(vector acc, vector a, vector b) { return _mm256_fmadd_pd(a, b, acc); }
#else
inline vector add_products(vector acc, vector a, vector b) { return _mm256_add_pd(acc, _mm256_mul_pd(a, b)); }
#endif
#elif defined(__SSE2__)
using vector = __m128d;
constexpr std::size_t lanes = 2;
constexpr std::size_t tile_rows = 2;
constexpr std::size_t tile_vectors = 4;
inline vector load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, vector v) { _mm_storeu_pd(p, v); }
inline vector broadcast(double x) { return _mm_set1_pd(x); }
inline vector add_products(vector acc, vector a, vector b) { return _mm_add_pd(acc, _mm_mul_pd(a, b)); }
#else
using vector = double;
constexpr std::size_t lanes = 1;
constexpr std::size_t tile_rows = 4;
constexpr std::size_t tile_vectors = 2;
inline vector load(const double* p) { return *p; }
inline void store(double* p, vector v) { *p = v; }
inline vector broadcast(double x) { return x; }
inline vector add_products(vector acc, vector a, vector b) { return acc + a * b; }
#endif
constexpr std::size_t tile_columns = tile_vectors * lanes;

// The tile's loops unrolled whole, so that its sums stay in registers: left
// to itself the compiler may keep them in memory at -O2.
#if defined(__clang__)
#define TARVONA_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define TARVONA_UNROLL _Pragma("GCC unroll 16")
#else
#define TARVONA_UNROLL
#endif

/// Observations whose parts are kept at once: a chunk's level sums are
/// loaded and stored once a tile, so more is better, but up to about 4 MB
/// of parts (and twice that in the panels).
int chunk_rows_for(std::size_t variables) {
  const std::size_t width = (variables + tile_columns - 1) / tile_columns * tile_columns;
  return static_cast<int>(std::clamp<std::size_t>((std::size_t{4} << 20) / (3 * sizeof(double) * width), 16, 256));
}

/// One level's products for a tile: for every observation of the chunk and
/// every term t, part a[t] of x_j times part b[t] of x_k, added to the
/// tile's sums at `sums` (rows `width` apart). The tile's variables j take
/// 3 * tile_rows doubles an observation in `row_panel`, part a at
/// `row_offsets[t]` = a * tile_rows; its variables k take 3 * tile_columns
/// in `column_panel`, part b at `column_offsets[t]` = b * tile_columns.
template <int terms>
void add_tile_level(const double* __restrict row_panel, const double* __restrict column_panel, int observations,
                    const std::size_t (&row_offsets)[terms], const std::size_t (&column_offsets)[terms],
                    double* __restrict sums, std::size_t width) {
  vector acc[tile_rows][tile_vectors];
  TARVONA_UNROLL for (std::size_t r = 0; r < tile_rows; ++r)
    TARVONA_UNROLL for (std::size_t c = 0; c < tile_vectors; ++c) acc[r][c] = load(sums + r * width + c * lanes);
  for (int i = 0; i < observations; ++i, row_panel += 3 * tile_rows, column_panel += 3 * tile_columns) {
    TARVONA_UNROLL for (int t = 0; t < terms; ++t) {
      const double* x = row_panel + row_offsets[t];
      const double* y = column_panel + column_offsets[t];
      vector ys[tile_vectors];
      TARVONA_UNROLL for (std::size_t c = 0; c < tile_vectors; ++c) ys[c] = load(y + c * lanes);
      TARVONA_UNROLL for (std::size_t r = 0; r < tile_rows; ++r) {
        const vector xr = broadcast(x[r]);
        TARVONA_UNROLL for (std::size_t c = 0; c < tile_vectors; ++c) acc[r][c] = add_products(acc[r][c], xr, ys[c]);
      }
    }
  }
  TARVONA_UNROLL for (std::size_t r = 0; r < tile_rows; ++r)
    TARVONA_UNROLL for (std::size_t c = 0; c < tile_vectors; ++c) store(sums + r * width + c * lanes, acc[r][c]);
}

/// Every level's products for one tile of pairs, leaving out the parts 2
/// and 3 of a side whose values are all whole in the chunk: those parts are
/// zero, and a level sum starts at +0 and never changes by adding +0 or -0,
/// so the sums keep their bits.
void add_tile(const double* row_panel, const double* column_panel, int observations, bool rows_whole,
              bool columns_whole, double* sums, std::size_t width, std::size_t level_size) {
  constexpr std::size_t j1 = 0, j2 = tile_rows, j3 = 2 * tile_rows;
  constexpr std::size_t k1 = 0, k2 = tile_columns, k3 = 2 * tile_columns;
  double* level2 = sums;
  double* level3 = level2 + level_size;
  double* level4 = level3 + level_size;
  double* level5 = level4 + level_size;
  double* level6 = level5 + level_size;
  const double* x = row_panel;
  const double* y = column_panel;
  const int n = observations;
  add_tile_level<1>(x, y, n, {j1}, {k1}, level2, width);
  if (rows_whole && columns_whole) return;
  if (rows_whole) {
    add_tile_level<1>(x, y, n, {j1}, {k2}, level3, width);
    add_tile_level<1>(x, y, n, {j1}, {k3}, level4, width);
  } else if (columns_whole) {
    add_tile_level<1>(x, y, n, {j2}, {k1}, level3, width);
    add_tile_level<1>(x, y, n, {j3}, {k1}, level4, width);
  } else {
    add_tile_level<2>(x, y, n, {j1, j2}, {k2, k1}, level3, width);
    add_tile_level<3>(x, y, n, {j1, j2, j3}, {k3, k2, k1}, level4, width);
    add_tile_level<2>(x, y, n, {j2, j3}, {k3, k2}, level5, width);
    add_tile_level<1>(x, y, n, {j3}, {k3}, level6, width);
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
      is_leftover_(static_cast<std::size_t>(variables), 0) {
  const std::size_t size = static_cast<std::size_t>(variables);
  width_ = (size + tile_columns - 1) / tile_columns * tile_columns;
  const std::size_t rows = static_cast<std::size_t>(end_row - first_row);
  padded_rows_ = (rows + tile_rows - 1) / tile_rows * tile_rows;
  chunk_rows_ = chunk_rows_for(size);
  parts_.assign(3 * static_cast<std::size_t>(chunk_rows_) * width_, 0.0);
  row_panels_.assign(3 * static_cast<std::size_t>(chunk_rows_) * padded_rows_, 0.0);
  column_panels_.assign(3 * static_cast<std::size_t>(chunk_rows_) * width_, 0.0);
  level_sums_.assign(levels * padded_rows_ * width_, 0.0);
  whole_rows_.assign(padded_rows_ / tile_rows, 0);
  whole_columns_.assign(width_ / tile_columns, 0);
  // Worker threads allocate nothing while they add, but for a pair's whole
  // exact_sum when one is needed (pair_sums).
  leftovers_.reserve(size);
}

long double exact_comoments::bytes_for(long long variables) {
  // The level sums take a whole padded row for every row of the triangle.
  const long double size = static_cast<long double>(variables);
  const long double columns = static_cast<long double>(tile_columns);
  const long double width = std::ceil(size / columns) * columns;
  const long double pairs = size * (size + 1) / 2;
  // The chunk's parts, as split and in the panels of rows and columns.
  const long double chunk = chunk_rows_for(static_cast<std::size_t>(variables));
  const long double parts = 3 * chunk * (2 * width + size + tile_rows) * sizeof(double);
  return levels * (size + tile_rows) * width * sizeof(double) + parts + pairs * pair_sums::bytes_per_sum;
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
  // Many of the new rows past the bounds of the current block: a new block
  // with wider ones costs less than these values' products one at a time.
  if (block_rows_ > 0 && outside_bounds(rows, std::min(count, block_size - block_rows_)) > variables_) finish_block();
  for (; count > 0; --count, rows += size) {
    if (block_rows_ == 0) start_block(rows, std::min(count, block_size));
    split_observation(held_rows_, rows);
    ++observations_;
    ++block_rows_;
    if (++held_rows_ == chunk_rows_) add_chunk();
    if (block_rows_ == block_size) finish_block();
  }
}

void exact_comoments::add_chunk() {
  if (held_rows_ == 0) return;
  find_shapes();
  pack_panels();
  const std::size_t first = static_cast<std::size_t>(first_row_);
  const std::size_t level_size = padded_rows_ * width_;
  const std::size_t rows = static_cast<std::size_t>(held_rows_);
  const std::size_t tiles = padded_rows_ / tile_rows;
  // Tiles of rows in groups whose panels stay in the second-level cache
  // while a panel of columns, read from further away, serves them all.
  const std::size_t row_panel_size = rows * 3 * tile_rows;
  const std::size_t group = std::max<std::size_t>(1, 32768 / row_panel_size);
  for (std::size_t group_first = 0; group_first < tiles; group_first += group) {
    const std::size_t group_end = std::min(tiles, group_first + group);
    for (std::size_t column = (first + group_first * tile_rows) / tile_columns; column < width_ / tile_columns;
         ++column) {
      const double* column_panel = column_panels_.data() + column * rows * 3 * tile_columns;
      for (std::size_t tile = group_first; tile < group_end; ++tile) {
        // From the tile of columns that holds the tile's first row: a few
        // pairs below the diagonal are computed and never used.
        if (column < (first + tile * tile_rows) / tile_columns) continue;
        add_tile(row_panels_.data() + tile * row_panel_size, column_panel, held_rows_, whole_rows_[tile] != 0,
                 whole_columns_[column] != 0, level_sums_.data() + tile * tile_rows * width_ + column * tile_columns,
                 width_, level_size);
      }
    }
  }
  held_rows_ = 0;
}

void exact_comoments::pack_panels() {
  // The parts each tile reads, observation after observation, laid out in
  // the order it reads them.
  const std::size_t rows = static_cast<std::size_t>(held_rows_);
  const std::size_t size = static_cast<std::size_t>(variables_);
  const std::size_t first = static_cast<std::size_t>(first_row_);
  // A whole tile reads its first parts only.
  for (std::size_t column = 0; column < width_ / tile_columns; ++column) {
    const std::size_t parts = whole_columns_[column] ? 1 : 3;
    double* panel = column_panels_.data() + column * rows * 3 * tile_columns;
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t a = 0; a < parts; ++a) {
        const double* from = parts_.data() + (3 * i + a) * width_ + column * tile_columns;
        double* to = panel + (3 * i + a) * tile_columns;
        for (std::size_t c = 0; c < tile_columns; ++c) to[c] = from[c];
      }
  }
  for (std::size_t tile = 0; tile < padded_rows_ / tile_rows; ++tile) {
    const std::size_t parts = whole_rows_[tile] ? 1 : 3;
    const std::size_t j0 = first + tile * tile_rows;
    double* panel = row_panels_.data() + tile * rows * 3 * tile_rows;
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t a = 0; a < parts; ++a)
        for (std::size_t r = 0; r < tile_rows; ++r)
          panel[(3 * i + a) * tile_rows + r] = j0 + r < size ? parts_[(3 * i + a) * width_ + j0 + r] : 0.0;
  }
}

void exact_comoments::find_shapes() {
  // Parts 2 and 3 of the chunk's rows, or-ed bit by bit: zero exactly when
  // every one of them is +0 or -0. Variables past the last are whole.
  const std::size_t size = static_cast<std::size_t>(variables_);
  std::fill(whole_columns_.begin(), whole_columns_.end(), 1);
  std::fill(whole_rows_.begin(), whole_rows_.end(), 1);
  const std::size_t first = static_cast<std::size_t>(first_row_);
  for (std::size_t j = 0; j < size; ++j) {
    std::uint64_t lower = 0;
    const double* part2 = parts_.data() + width_ + j;
    for (int r = 0; r < held_rows_; ++r, part2 += 3 * width_)
      lower |= std::bit_cast<std::uint64_t>(part2[0]) | std::bit_cast<std::uint64_t>(part2[width_]);
    if ((lower & ~(1ULL << 63)) == 0) continue;
    whole_columns_[j / tile_columns] = 0;
    if (j >= first && j - first < padded_rows_) whole_rows_[(j - first) / tile_rows] = 0;
  }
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
  add_chunk();
  // A variable's scale is fixed by its first bound with nonzero values.
  for (std::size_t j = 0; j < scales_.size(); ++j) {
    if (!scaled_[j] && largest_[j] > 0.0) set_scale(j, bound_exponents_[j]);
  }
  const std::size_t size = static_cast<std::size_t>(variables_);
  const std::size_t first = static_cast<std::size_t>(first_row_);
  const std::size_t level_size = padded_rows_ * width_;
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
