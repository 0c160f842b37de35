/*
 * Builds every pair's joint count table of ordinal items in one pass. add codes each value by the
 * order of its first appearance and stores the codes item-major in a block buffer. When the block
 * is full, and at finish, flush widens the tables to the categories seen so far and adds the block
 * to each item's margin and each pair's table. An item past max_categories keeps only a set of its
 * distinct values and codes its rows as 0. finish sorts each item's values and maps the codes to
 * ranks, so the returned tables run in increasing category order. A non-finite value stops the
 * pass.
 */
#include "association/category_tables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvona {

namespace {

// Rows coded before they are counted into the tables: counting a block
// item pair by item pair keeps each pair's table in cache.
constexpr int block_size = 4096;

// Lays every j < k table end to end in the order j, then k, which is the order
// joint_tables::pair_index assumes, and appends the total. Example dimensions {2, 3, 4}: offsets
// 0, 6 and 14, total 26.
std::vector<std::size_t> pair_offsets(const std::vector<int>& dimension) {
  std::vector<std::size_t> offsets;
  std::size_t next = 0;
  const std::size_t items = dimension.size();
  for (std::size_t j = 0; j < items; ++j) {
    for (std::size_t k = j + 1; k < items; ++k) {
      offsets.push_back(next);
      next += static_cast<std::size_t>(dimension[j]) * static_cast<std::size_t>(dimension[k]);
    }
  }
  offsets.push_back(next);
  return offsets;
}

}  // namespace

// Capacities start at 0, so offsets_ are all 0 and counts_ is empty until the first flush. Margins
// take max_categories slots and never grow.
category_table_stream::category_table_stream(int items)
    : items_(items),
      seen_(static_cast<std::size_t>(items)),
      overflow_(static_cast<std::size_t>(items)),
      capacity_(static_cast<std::size_t>(items), 0),
      offsets_(pair_offsets(capacity_)),
      margins_(static_cast<std::size_t>(items), std::vector<std::uint64_t>(max_categories, 0)),
      codes_(static_cast<std::size_t>(items) * block_size) {}

void category_table_stream::add(const double* values, std::ptrdiff_t stride) {
  // Once a non-finite value is seen, later rows are ignored and no longer counted.
  if (not_finite_ >= 0) return;
  for (int j = 0; j < items_; ++j) {
    const double value = values[j * stride];
    // Non-finite values are refused before the equality search, so the search never compares NaNs;
    // -0.0 and 0.0 compare equal and share one code.
    if (!std::isfinite(value)) {
      not_finite_ = j;
      return;
    }
    std::vector<double>& seen = seen_[static_cast<std::size_t>(j)];
    std::size_t code = 0;
    while (code < seen.size() && seen[code] != value) ++code;
    if (code == seen.size()) {
      std::set<double>& overflow = overflow_[static_cast<std::size_t>(j)];
      // The set is seeded once with the max_categories values already seen, so its size is the
      // item's full distinct count. Code 0 keeps the row's table cells in bounds; those tables are
      // never returned.
      if (!overflow.empty() || seen.size() == static_cast<std::size_t>(max_categories)) {
        // Not ordinal: only the number of distinct values is wanted now.
        if (overflow.empty()) overflow.insert(seen.begin(), seen.end());
        overflow.insert(value);
        code = 0;
      } else {
        seen.push_back(value);
      }
    }
    // Codes stay below max_categories, so they fit in a byte.
    codes_[static_cast<std::size_t>(j) * block_size + static_cast<std::size_t>(block_rows_)] =
        static_cast<std::uint8_t>(code);
  }
  ++observations_;
  if (++block_rows_ == block_size) flush();
}

void category_table_stream::grow_tables() {
  // Capacities only grow, to the number of values seen.
  std::vector<int> wanted(capacity_);
  bool grows = false;
  for (int j = 0; j < items_; ++j) {
    const int seen = static_cast<int>(seen_[static_cast<std::size_t>(j)].size());
    if (seen > wanted[static_cast<std::size_t>(j)]) {
      wanted[static_cast<std::size_t>(j)] = seen;
      grows = true;
    }
  }
  if (!grows) return;
  std::vector<std::size_t> offsets = pair_offsets(wanted);
  std::vector<std::uint64_t> counts(offsets.back(), 0);
  std::size_t pair = 0;
  for (int j = 0; j < items_; ++j) {
    for (int k = j + 1; k < items_; ++k, ++pair) {
      const int old_columns = capacity_[static_cast<std::size_t>(k)];
      const int columns = wanted[static_cast<std::size_t>(k)];
      for (int a = 0; a < capacity_[static_cast<std::size_t>(j)]; ++a) {
        for (int b = 0; b < old_columns; ++b) {
          // First-appearance codes never change, so each old cell (a, b) keeps its place and only
          // the row width changes. Example: 2 columns growing to 3 moves cell (1, 0) from index 2
          // to 3. New rows and columns start at 0.
          counts[offsets[pair] + static_cast<std::size_t>(a * columns + b)] =
              counts_[offsets_[pair] + static_cast<std::size_t>(a * old_columns + b)];
        }
      }
    }
  }
  capacity_ = std::move(wanted);
  offsets_ = std::move(offsets);
  counts_ = std::move(counts);
}

void category_table_stream::flush() {
  if (block_rows_ == 0) return;
  // Growing first ensures every code in the block falls inside its tables.
  grow_tables();
  const std::size_t rows = static_cast<std::size_t>(block_rows_);
  for (int j = 0; j < items_; ++j) {
    const std::uint8_t* codes = codes_.data() + static_cast<std::size_t>(j) * block_size;
    std::uint64_t* margin = margins_[static_cast<std::size_t>(j)].data();
    for (std::size_t r = 0; r < rows; ++r) ++margin[codes[r]];
  }
  std::size_t pair = 0;
  for (int j = 0; j < items_; ++j) {
    const std::uint8_t* row_codes = codes_.data() + static_cast<std::size_t>(j) * block_size;
    for (int k = j + 1; k < items_; ++k, ++pair) {
      const std::uint8_t* column_codes = codes_.data() + static_cast<std::size_t>(k) * block_size;
      const std::size_t columns = static_cast<std::size_t>(capacity_[static_cast<std::size_t>(k)]);
      std::uint64_t* table = counts_.data() + offsets_[pair];
      for (std::size_t r = 0; r < rows; ++r) ++table[row_codes[r] * columns + column_codes[r]];
    }
  }
  block_rows_ = 0;
}

joint_tables category_table_stream::finish() {
  joint_tables result;
  result.observations = observations_;
  // On a non-finite value only the observation count and the item are returned, and the last block
  // is never flushed.
  if (not_finite_ >= 0) {
    result.not_finite = not_finite_;
    return result;
  }
  // Counts the partial last block.
  flush();
  // rank[j][code]: the place of the code's value among the item's values.
  std::vector<std::vector<int>> rank(static_cast<std::size_t>(items_));
  std::vector<int> dimension(static_cast<std::size_t>(items_));
  for (int j = 0; j < items_; ++j) {
    const std::vector<double>& seen = seen_[static_cast<std::size_t>(j)];
    std::vector<int> order(seen.size());
    std::iota(order.begin(), order.end(), 0);
    // Values within an item are distinct, so the sort has no ties and each code gets its own rank.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return seen[static_cast<std::size_t>(a)] < seen[static_cast<std::size_t>(b)];
    });
    std::vector<int>& ranks = rank[static_cast<std::size_t>(j)];
    ranks.resize(seen.size());
    std::vector<double> sorted;
    std::vector<long long> margin;
    for (std::size_t place = 0; place < order.size(); ++place) {
      const std::size_t code = static_cast<std::size_t>(order[place]);
      ranks[code] = static_cast<int>(place);
      sorted.push_back(seen[code]);
      margin.push_back(static_cast<long long>(margins_[static_cast<std::size_t>(j)][code]));
    }
    result.categories.push_back(std::move(sorted));
    result.margins.push_back(std::move(margin));
    dimension[static_cast<std::size_t>(j)] = static_cast<int>(seen.size());
  }
  // Categories and margins are already filled when the first item with too many values returns
  // here.
  for (int j = 0; j < items_; ++j) {
    const std::set<double>& overflow = overflow_[static_cast<std::size_t>(j)];
    if (!overflow.empty()) {
      result.too_many = j;
      result.too_many_count = static_cast<long long>(overflow.size());
      return result;
    }
  }
  result.offsets = pair_offsets(dimension);
  result.counts.assign(result.offsets.back(), 0);
  // The total sizes counts before it is removed, leaving one offset per pair for pair().
  result.offsets.pop_back();
  std::size_t pair = 0;
  for (int j = 0; j < items_; ++j) {
    for (int k = j + 1; k < items_; ++k, ++pair) {
      const int rows = dimension[static_cast<std::size_t>(j)];
      const int columns = dimension[static_cast<std::size_t>(k)];
      const int stored_columns = capacity_[static_cast<std::size_t>(k)];
      for (int a = 0; a < rows; ++a) {
        for (int b = 0; b < columns; ++b) {
          // Cell (a, b), in first-appearance codes, moves to (rank of a, rank of b); counts_ is
          // read with the stream's own row width.
          const std::size_t place = static_cast<std::size_t>(rank[static_cast<std::size_t>(j)][static_cast<std::size_t>(a)] * columns +
                                                             rank[static_cast<std::size_t>(k)][static_cast<std::size_t>(b)]);
          result.counts[result.offsets[pair] + place] = static_cast<long long>(
              counts_[offsets_[pair] + static_cast<std::size_t>(a * stored_columns + b)]);
        }
      }
    }
  }
  return result;
}

joint_tables category_tables(const double* values, long long observations, int items, std::ptrdiff_t row_stride,
                             std::ptrdiff_t column_stride) {
  category_table_stream stream(items);
  // Row i starts at values + i * row_stride, and its items are column_stride apart.
  for (long long i = 0; i < observations; ++i) stream.add(values + i * row_stride, column_stride);
  return stream.finish();
}

}  // namespace tarvona
