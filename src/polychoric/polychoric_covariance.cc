/*
 * Computes the asymptotic covariance of all thresholds and polychoric correlations from influence
 * values for each observation. threshold_influence gives one influence row per category of an
 * item. correlation_influence gives one value per cell of a pair's table, after subtracting what
 * the pair's thresholds explain. For each observation, its category codes pick one row of these,
 * forming a vector ordered as all thresholds item by item followed by the correlations pair by
 * pair. gamma is the sum of these vectors' outer products, computed in parallel over disjoint row
 * shares of the upper triangle, then mirrored and multiplied by the observation count. The
 * covariance step needs codes in category order; code_categories and category_code_stream produce
 * them.
 */
#include "polychoric/polychoric_covariance.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <utility>

#include "matrix/memory_limit.h"
#include "polychoric/bivariate_normal.h"
#include "polychoric/polychoric_error.h"
#include "run/worker_threads.h"

namespace tarvona {

namespace {

double normal_density(double x) {
  if (std::isinf(x)) return 0.0;
  return std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi);
}

// The derivative of P(X < x, Y < y) in x: phi(x) P(Y < y | X = x).
double cdf_slope(double x, double y, double rho) {
  // Y given X = x is normal with mean rho x and variance 1 - rho^2. At y = +inf the conditional
  // probability is 1, leaving the marginal density, and an infinite x or y = -inf gives 0.
  if (std::isinf(x) || y == -INFINITY) return 0.0;
  if (y == INFINITY) return normal_density(x);
  return normal_density(x) * normal_cdf((y - rho * x) / std::sqrt(1.0 - rho * rho));
}

std::vector<double> bounds_of(const std::vector<double>& thresholds) {
  std::vector<double> bounds{-INFINITY};
  bounds.insert(bounds.end(), thresholds.begin(), thresholds.end());
  bounds.push_back(INFINITY);
  return bounds;
}

// Solves the symmetric positive definite `size` x `size` system A x = b for
// each right-hand side by Cholesky's method (the systems are an item's
// thresholds, at most 19 of them).
class small_cholesky {
 public:
  // Factors in place into the lower triangle L, leaving the upper triangle as given. A
  // non-positive pivot becomes NaN, which then spreads to every solution instead of throwing.
  small_cholesky(std::vector<double> matrix, int size) : factor_(std::move(matrix)), size_(size) {
    const auto at = [&](int row, int column) -> double& {
      return factor_[static_cast<std::size_t>(row * size_ + column)];
    };
    for (int j = 0; j < size_; ++j) {
      double diagonal = at(j, j);
      for (int k = 0; k < j; ++k) diagonal -= at(j, k) * at(j, k);
      at(j, j) = diagonal > 0.0 ? std::sqrt(diagonal) : NAN;
      for (int i = j + 1; i < size_; ++i) {
        double value = at(i, j);
        for (int k = 0; k < j; ++k) value -= at(i, k) * at(j, k);
        at(i, j) = value / at(j, j);
      }
    }
  }

  // Solves L y = b forward and then L^T x = y backward. at(k, i) reads L transposed, so L^T is
  // never stored.
  std::vector<double> solve(std::vector<double> x) const {
    const auto at = [&](int row, int column) { return factor_[static_cast<std::size_t>(row * size_ + column)]; };
    for (int i = 0; i < size_; ++i) {
      for (int k = 0; k < i; ++k) x[static_cast<std::size_t>(i)] -= at(i, k) * x[static_cast<std::size_t>(k)];
      x[static_cast<std::size_t>(i)] /= at(i, i);
    }
    for (int i = size_ - 1; i >= 0; --i) {
      for (int k = i + 1; k < size_; ++k) x[static_cast<std::size_t>(i)] -= at(k, i) * x[static_cast<std::size_t>(k)];
      x[static_cast<std::size_t>(i)] /= at(i, i);
    }
    return x;
  }

 private:
  std::vector<double> factor_;
  int size_;
};

// One item: each category's influence on the item's thresholds,
// A11^-1 s_a, category by category ((categories - 1) values each).
std::vector<double> threshold_influence(const std::vector<double>& thresholds, const std::vector<long long>& counts) {
  const std::vector<double> bounds = bounds_of(thresholds);
  const int categories = static_cast<int>(counts.size());
  // size is the number of thresholds. Category a lies between bounds[a] and bounds[a + 1].
  const int size = categories - 1;
  // The score of category a: d log P_a / d tau_m, nonzero for its two bounds.
  std::vector<double> scores(static_cast<std::size_t>(categories * size), 0.0);
  for (int a = 0; a < categories; ++a) {
    const double probability = normal_cdf(bounds[static_cast<std::size_t>(a + 1)]) -
                               normal_cdf(bounds[static_cast<std::size_t>(a)]);
    // A category with no probability keeps all-zero scores.
    if (!(probability > 0.0)) continue;
    // Example with 3 categories: category 0 scores only tau_0 (phi(tau_0) / P_0), category 2 only
    // tau_1 (-phi(tau_1) / P_2), and category 1 both.
    if (a < size) scores[static_cast<std::size_t>(a * size + a)] = normal_density(bounds[static_cast<std::size_t>(a + 1)]) / probability;
    if (a > 0) scores[static_cast<std::size_t>(a * size + a - 1)] = -normal_density(bounds[static_cast<std::size_t>(a)]) / probability;
  }
  // The information matrix is the count-weighted sum of each category's score outer product.
  std::vector<double> information(static_cast<std::size_t>(size * size), 0.0);
  for (int a = 0; a < categories; ++a) {
    const double count = static_cast<double>(counts[static_cast<std::size_t>(a)]);
    if (count == 0.0) continue;
    for (int m = 0; m < size; ++m) {
      for (int l = 0; l < size; ++l)
        information[static_cast<std::size_t>(m * size + l)] +=
            count * scores[static_cast<std::size_t>(a * size + m)] * scores[static_cast<std::size_t>(a * size + l)];
    }
  }
  const small_cholesky solver(std::move(information), size);
  std::vector<double> influence(scores.size());
  // Each category's influence row is A11^-1 s_a, solved with the single factorisation.
  for (int a = 0; a < categories; ++a) {
    const auto first = scores.begin() + a * size;
    const std::vector<double> solved = solver.solve(std::vector<double>(first, first + size));
    std::copy(solved.begin(), solved.end(), influence.begin() + a * size);
  }
  return influence;
}

// One pair: each cell's influence on the pair's correlation,
// (s_rho - A21 A11^-1 s_th) / A22, the information blocks being cross
// products of the scores over the table.
std::vector<double> correlation_influence(const long long* counts, const std::vector<double>& row_thresholds,
                                          const std::vector<double>& column_thresholds, double rho,
                                          const std::vector<double>& row_influence,
                                          const std::vector<double>& column_influence) {
  const std::vector<double> row_bounds = bounds_of(row_thresholds);
  const std::vector<double> column_bounds = bounds_of(column_thresholds);
  const int rows = static_cast<int>(row_thresholds.size()) + 1;
  const int columns = static_cast<int>(column_thresholds.size()) + 1;
  const auto row_bound = [&](int a) { return row_bounds[static_cast<std::size_t>(a)]; };
  const auto column_bound = [&](int b) { return column_bounds[static_cast<std::size_t>(b)]; };
  // A cell's scores: in rho, then in the row item's and the column item's
  // thresholds (only the cell's own bounds can be nonzero).
  const std::size_t cells = static_cast<std::size_t>(rows * columns);
  std::vector<double> rho_score(cells, 0.0);
  std::vector<double> row_score(cells * static_cast<std::size_t>(rows - 1), 0.0);
  std::vector<double> column_score(cells * static_cast<std::size_t>(columns - 1), 0.0);
  double information = 0.0;
  std::vector<double> row_cross(static_cast<std::size_t>(rows - 1), 0.0);
  std::vector<double> column_cross(static_cast<std::size_t>(columns - 1), 0.0);
  for (int a = 0; a < rows; ++a) {
    for (int b = 0; b < columns; ++b) {
      const std::size_t cell = static_cast<std::size_t>(a * columns + b);
      const double low_x = row_bound(a), high_x = row_bound(a + 1);
      const double low_y = column_bound(b), high_y = column_bound(b + 1);
      // The cell probability is taken from its four corners by inclusion and exclusion.
      const double probability = bivariate_normal_cdf(high_x, high_y, rho) - bivariate_normal_cdf(low_x, high_y, rho) -
                                 bivariate_normal_cdf(high_x, low_y, rho) + bivariate_normal_cdf(low_x, low_y, rho);
      // A cell with no probability keeps zero scores and adds nothing.
      if (!(probability > 0.0)) continue;
      rho_score[cell] = (bivariate_normal_density(high_x, high_y, rho) - bivariate_normal_density(low_x, high_y, rho) -
                         bivariate_normal_density(high_x, low_y, rho) + bivariate_normal_density(low_x, low_y, rho)) /
                        probability;
      double* row_part = row_score.data() + cell * static_cast<std::size_t>(rows - 1);
      // A cell's derivative in the row's upper bound is the cdf slope along that bound between the
      // column limits; the lower bound enters with the opposite sign.
      if (a < rows - 1) row_part[a] = (cdf_slope(high_x, high_y, rho) - cdf_slope(high_x, low_y, rho)) / probability;
      if (a > 0) row_part[a - 1] = -(cdf_slope(low_x, high_y, rho) - cdf_slope(low_x, low_y, rho)) / probability;
      double* column_part = column_score.data() + cell * static_cast<std::size_t>(columns - 1);
      if (b < columns - 1)
        column_part[b] = (cdf_slope(high_y, high_x, rho) - cdf_slope(high_y, low_x, rho)) / probability;
      if (b > 0) column_part[b - 1] = -(cdf_slope(low_y, high_x, rho) - cdf_slope(low_y, low_x, rho)) / probability;
      const double count = static_cast<double>(counts[cell]);
      // Scores are kept for empty cells too, because every cell gets an influence value below;
      // only the information sums skip them.
      if (count == 0.0) continue;
      information += count * rho_score[cell] * rho_score[cell];
      for (int m = 0; m < rows - 1; ++m) row_cross[static_cast<std::size_t>(m)] += count * rho_score[cell] * row_part[m];
      for (int m = 0; m < columns - 1; ++m)
        column_cross[static_cast<std::size_t>(m)] += count * rho_score[cell] * column_part[m];
    }
  }
  std::vector<double> influence(cells);
  for (int a = 0; a < rows; ++a) {
    for (int b = 0; b < columns; ++b) {
      const std::size_t cell = static_cast<std::size_t>(a * columns + b);
      // Subtracts the thresholds' share, row_cross and column_cross times the category's threshold
      // influence, then divides by the rho information.
      double value = rho_score[cell];
      for (int m = 0; m < rows - 1; ++m)
        value -= row_cross[static_cast<std::size_t>(m)] * row_influence[static_cast<std::size_t>(a * (rows - 1) + m)];
      for (int m = 0; m < columns - 1; ++m)
        value -= column_cross[static_cast<std::size_t>(m)] *
                 column_influence[static_cast<std::size_t>(b * (columns - 1) + m)];
      influence[cell] = value / information;
    }
  }
  return influence;
}

constexpr int block_observations = 256;
constexpr int tile_rows = 16;
constexpr int tile_columns = 256;

// Adds the outer products of `count` influence rows (`size` values each,
// one after another in `block`) to rows [first, last) of the upper triangle
// of `gamma`. Each entry adds its terms in the observations' order, so the
// result does not depend on how the rows are shared out.
void add_outer_products(const double* block, int count, int size, int first, int last, double* gamma) {
  const std::size_t stride = static_cast<std::size_t>(size);
  // Only entries with b >= a are visited, and only rows [first, last) of one share, so concurrent
  // shares never write the same entry of gamma.
  for (int a0 = first; a0 < last; a0 += tile_rows) {
    const int a1 = std::min(last, a0 + tile_rows);
    for (int b0 = a0; b0 < size; b0 += tile_columns) {
      const int b1 = std::min(size, b0 + tile_columns);
      int n = 0;
      // Four observations per pass are added one after another into the running sum, in the same
      // order as the single-observation loop, so the result does not depend on how observations
      // fall into groups of four.
      for (; n + 4 <= count; n += 4) {
        const double* __restrict r0 = block + static_cast<std::size_t>(n) * stride;
        const double* __restrict r1 = r0 + stride;
        const double* __restrict r2 = r1 + stride;
        const double* __restrict r3 = r2 + stride;
        for (int a = a0; a < a1; ++a) {
          const double x0 = r0[a], x1 = r1[a], x2 = r2[a], x3 = r3[a];
          double* __restrict g = gamma + static_cast<std::size_t>(a) * stride;
          for (int b = std::max(a, b0); b < b1; ++b) {
            double sum = g[b];
            sum += x0 * r0[b];
            sum += x1 * r1[b];
            sum += x2 * r2[b];
            sum += x3 * r3[b];
            g[b] = sum;
          }
        }
      }
      // Handles the last observations when count is not a multiple of 4.
      for (; n < count; ++n) {
        const double* __restrict r0 = block + static_cast<std::size_t>(n) * stride;
        for (int a = a0; a < a1; ++a) {
          const double x0 = r0[a];
          double* __restrict g = gamma + static_cast<std::size_t>(a) * stride;
          for (int b = std::max(a, b0); b < b1; ++b) g[b] += x0 * r0[b];
        }
      }
    }
  }
}

}  // namespace

// Example with categories {1, 2, 5}: the value 5 gets code 2, and the value 3 throws. Each item's
// category list must be sorted for lower_bound.
category_codes code_categories(const double* values, long long observations, int items, std::ptrdiff_t row_stride,
                               std::ptrdiff_t column_stride, const std::vector<std::vector<double>>& categories) {
  category_codes codes;
  codes.observations = observations;
  codes.items = items;
  codes.codes.resize(static_cast<std::size_t>(observations) * static_cast<std::size_t>(items));
  for (long long i = 0; i < observations; ++i) {
    for (int j = 0; j < items; ++j) {
      // The two strides let the values be laid out row-major or column-major.
      const double value = values[i * row_stride + j * column_stride];
      const std::vector<double>& item = categories[static_cast<std::size_t>(j)];
      const auto place = std::lower_bound(item.begin(), item.end(), value);
      if (place == item.end() || *place != value)
        throw polychoric_error("observation " + std::to_string(i + 1) + " has a value of item " +
                               std::to_string(j + 1) + " that is not one of its categories");
      codes.codes[static_cast<std::size_t>(i * items + j)] = static_cast<std::uint8_t>(place - item.begin());
    }
  }
  return codes;
}

category_code_stream::category_code_stream(int items) : seen_(static_cast<std::size_t>(items)) {
  codes_.items = items;
}

void category_code_stream::add(const double* values, std::ptrdiff_t stride) {
  for (int j = 0; j < codes_.items; ++j) {
    const double value = values[j * stride];
    std::vector<double>& seen = seen_[static_cast<std::size_t>(j)];
    std::size_t code = 0;
    while (code < seen.size() && !(seen[code] == value)) ++code;
    // An item with this many values is refused as not ordinal before its
    // codes are used.
    if (code == seen.size() && seen.size() < 255) seen.push_back(value);
    // A new value that no longer fits in the list gets code 255.
    codes_.codes.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(code, 255)));
  }
  ++codes_.observations;
}

// Maps each item's first-appearance codes to sorted category indices. Example: seen {3, 1, 2} with
// categories {1, 2, 3} gives order {2, 0, 1}. A value missing from the categories throws.
category_codes category_code_stream::finish(const std::vector<std::vector<double>>& categories) {
  for (int j = 0; j < codes_.items; ++j) {
    const std::vector<double>& seen = seen_[static_cast<std::size_t>(j)];
    const std::vector<double>& item = categories[static_cast<std::size_t>(j)];
    std::vector<std::uint8_t> order(256, 0);
    for (std::size_t code = 0; code < seen.size(); ++code) {
      const auto place = std::lower_bound(item.begin(), item.end(), seen[code]);
      if (place == item.end() || *place != seen[code])
        throw polychoric_error("item " + std::to_string(j + 1) + " has a value that is not one of its categories");
      order[code] = static_cast<std::uint8_t>(place - item.begin());
    }
    for (long long i = 0; i < codes_.observations; ++i) {
      std::uint8_t& code = codes_.codes[static_cast<std::size_t>(i * codes_.items + j)];
      code = order[code];
    }
  }
  // The codes are moved out, so the stream holds no codes afterwards.
  return std::move(codes_);
}

// Counts the parameters as the thresholds plus one correlation per pair, then squares that count
// in doubles. Example: 3 items of 5 categories give 12 + 3 = 15 parameters and 225 * 8 = 1800
// bytes. long double keeps large counts from overflowing.
long double polychoric_covariance_bytes(const std::vector<int>& categories) {
  long double size = 0.0L;
  for (const int count : categories) size += static_cast<long double>(count - 1);
  const long double items = static_cast<long double>(categories.size());
  size += items * (items - 1.0L) / 2.0L;
  return size * size * static_cast<long double>(sizeof(double));
}

polychoric_covariance polychoric_asymptotic_covariance(const polychoric_result& result, const category_codes& codes,
                                                       const std::vector<std::string>& labels, int threads) {
  const int items = codes.items;
  const std::size_t p = static_cast<std::size_t>(items);
  std::vector<int> category_counts;
  for (const auto& item : result.categories) category_counts.push_back(static_cast<int>(item.size()));
  const long double bytes = polychoric_covariance_bytes(category_counts);
  // The limit is checked before anything is allocated.
  if (bytes > static_cast<long double>(matrix_memory_limit())) {
    const auto megabytes = [](long double value) {
      return std::to_string(static_cast<long long>(std::ceil(value / 1048576.0L))) + " MiB";
    };
    throw polychoric_error("the asymptotic covariance of the thresholds and polychoric correlations of " +
                           std::to_string(items) + " items needs " + megabytes(bytes) + ", more than the limit of " +
                           megabytes(static_cast<long double>(matrix_memory_limit())));
  }
  // Any pair at a bound throws, so the loop never reaches a second pair.
  for (const bound_pair& pair : result.bounds) {
    const auto label = [&](int item) {
      const std::size_t place = static_cast<std::size_t>(item);
      // An item with no label is named by its number, counted from 1.
      return place < labels.size() ? labels[place] : "item " + std::to_string(item + 1);
    };
    throw polychoric_error("the asymptotic covariance of the polychoric correlations needs every estimate inside "
                           "(-1, 1); " + label(pair.row) + " and " + label(pair.column) + "'s is " +
                           std::to_string(pair.bound));
  }

  // The counts the information blocks are summed over.
  std::vector<std::vector<long long>> margins(p);
  for (std::size_t j = 0; j < p; ++j) margins[j].assign(result.categories[j].size(), 0);
  std::vector<std::size_t> table_offsets;
  std::size_t table_size = 0;
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t k = j + 1; k < p; ++k) {
      table_offsets.push_back(table_size);
      // The pair tables are packed in the order (0,1), (0,2), …, (1,2), …, and the observation
      // loop steps `pair` in that same order.
      table_size += result.categories[j].size() * result.categories[k].size();
    }
  }
  std::vector<long long> tables(table_size, 0);
  for (long long i = 0; i < codes.observations; ++i) {
    const std::uint8_t* row = codes.codes.data() + static_cast<std::size_t>(i) * p;
    std::size_t pair = 0;
    for (std::size_t j = 0; j < p; ++j) {
      ++margins[j][row[j]];
      for (std::size_t k = j + 1; k < p; ++k, ++pair)
        ++tables[table_offsets[pair] + row[j] * result.categories[k].size() + row[k]];
    }
  }

  polychoric_covariance covariance;
  std::vector<std::size_t> threshold_offsets;
  std::vector<std::vector<double>> item_influence;
  for (std::size_t j = 0; j < p; ++j) {
    // Thresholds fill the front of the parameter vector item by item, and correlation `pair` sits
    // at thresholds + pair.
    threshold_offsets.push_back(static_cast<std::size_t>(covariance.thresholds));
    covariance.thresholds += static_cast<int>(result.thresholds[j].size());
    item_influence.push_back(threshold_influence(result.thresholds[j], margins[j]));
  }
  std::vector<std::vector<double>> pair_influence;
  for (std::size_t j = 0, pair = 0; j < p; ++j) {
    for (std::size_t k = j + 1; k < p; ++k, ++pair)
      pair_influence.push_back(correlation_influence(tables.data() + table_offsets[pair], result.thresholds[j],
                                                     result.thresholds[k], result.estimates[j * p + k],
                                                     item_influence[j], item_influence[k]));
  }
  covariance.correlations = static_cast<int>(pair_influence.size());

  const int size = covariance.size();
  const std::size_t stride = static_cast<std::size_t>(size);
  covariance.gamma.assign(stride * stride, 0.0);
  // Rows of the upper triangle in shares of about equal area.
  const int shares = std::max(1, std::min(threads > 0 ? threads : worker_threads(), std::max(1, size / tile_rows)));
  std::vector<int> share_rows{0};
  {
    // Row a holds size - a entries of the triangle. Example: size 32 with 2 shares gives an area
    // of 528. The boundary falls after row 9 (275 entries covered), so rows 0–9 and 10–31 form the
    // two shares.
    const double area = static_cast<double>(size) * static_cast<double>(size + 1) / 2.0;
    double covered = 0.0;
    for (int a = 0; a < size && static_cast<int>(share_rows.size()) < shares; ++a) {
      covered += static_cast<double>(size - a);
      if (covered >= area * static_cast<double>(share_rows.size()) / static_cast<double>(shares))
        share_rows.push_back(a + 1);
    }
    while (static_cast<int>(share_rows.size()) <= shares) share_rows.push_back(size);
  }
  run_shares(shares, [&](int share) {
    const int first = share_rows[static_cast<std::size_t>(share)];
    const int last = share_rows[static_cast<std::size_t>(share) + 1];
    if (first >= last) return;
    // Each share builds every observation's full influence vector itself and accumulates only its
    // own rows into gamma.
    std::vector<double> block(static_cast<std::size_t>(block_observations) * stride);
    for (long long start = 0; start < codes.observations; start += block_observations) {
      const int count = static_cast<int>(std::min<long long>(block_observations, codes.observations - start));
      for (int n = 0; n < count; ++n) {
        const std::uint8_t* row = codes.codes.data() + static_cast<std::size_t>(start + n) * p;
        double* out = block.data() + static_cast<std::size_t>(n) * stride;
        std::size_t pair = 0;
        for (std::size_t j = 0; j < p; ++j) {
          const std::size_t width = result.thresholds[j].size();
          // The item's influence row for the observed category is copied into that item's
          // threshold slots.
          const double* influence = item_influence[j].data() + row[j] * width;
          std::copy(influence, influence + width, out + threshold_offsets[j]);
          for (std::size_t k = j + 1; k < p; ++k, ++pair)
            out[static_cast<std::size_t>(covariance.thresholds) + pair] =
                pair_influence[pair][row[j] * result.categories[k].size() + row[k]];
        }
      }
      add_outer_products(block.data(), count, size, first, last, covariance.gamma.data());
    }
  });
  const double observations = static_cast<double>(codes.observations);
  // Mirrors the upper triangle into the lower one and multiplies by the number of observations.
  for (std::size_t a = 0; a < stride; ++a) {
    for (std::size_t b = a; b < stride; ++b) {
      const double value = covariance.gamma[a * stride + b] * observations;
      covariance.gamma[a * stride + b] = value;
      covariance.gamma[b * stride + a] = value;
    }
  }
  return covariance;
}

}  // namespace tarvona
