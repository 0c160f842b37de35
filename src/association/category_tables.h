// The joint category counts of every pair of ordinal items, gathered in one
// pass over the observations: what polychoric correlations are estimated
// from. An item's categories are its distinct observed values in increasing
// order. Memory holds the tables and one block of coded rows, whatever the
// number of observations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace tarvona {

/// The counts of one pass, categories in increasing order.
struct joint_tables {
  long long observations = 0;
  /// Each item's categories (its distinct values), increasing.
  std::vector<std::vector<double>> categories;
  /// Each item's count of observations in each category.
  std::vector<std::vector<long long>> margins;
  /// The first item (in order) with a value that is not finite, or -1; then
  /// nothing else is filled in.
  int not_finite = -1;
  /// The first item with more than max_categories distinct values, or -1,
  /// and its number of distinct values; then no table is filled in.
  int too_many = -1;
  long long too_many_count = 0;

  /// The table of items j < k: categories of j by row, of k by column,
  /// row-major.
  const long long* pair(int j, int k) const { return counts.data() + offsets[pair_index(j, k)]; }
  std::size_t pair_index(int j, int k) const {
    const std::size_t p = categories.size();
    const std::size_t jj = static_cast<std::size_t>(j);
    return jj * p - jj * (jj + 1) / 2 + static_cast<std::size_t>(k - j - 1);
  }

  std::vector<long long> counts;
  std::vector<std::size_t> offsets;
};

/// Accumulates the joint tables row by row.
class category_table_stream {
 public:
  /// More distinct values than this and an item is not ordinal.
  static constexpr int max_categories = 20;

  explicit category_table_stream(int items);

  /// Adds one observation: value of item j at values[j * stride].
  void add(const double* values, std::ptrdiff_t stride = 1);
  /// Ends the pass and puts the categories in increasing order.
  joint_tables finish();

  int items() const { return items_; }

 private:
  void flush();
  void grow_tables();

  int items_;
  long long observations_ = 0;
  int not_finite_ = -1;
  /// Values in the order they first appeared; codes index these.
  std::vector<std::vector<double>> seen_;
  /// Every distinct value of an item that has gone past max_categories.
  std::vector<std::set<double>> overflow_;
  /// The table dimension each item has in `counts_` now.
  std::vector<int> capacity_;
  std::vector<std::size_t> offsets_;
  std::vector<std::uint64_t> counts_;
  std::vector<std::vector<std::uint64_t>> margins_;
  /// A block of coded rows, item-major: code of row r, item j at [j * block + r].
  std::vector<std::uint8_t> codes_;
  int block_rows_ = 0;
};

/// The joint tables of `observations` x `items` values in memory, value
/// (i, j) at values[i * row_stride + j * column_stride].
joint_tables category_tables(const double* values, long long observations, int items, std::ptrdiff_t row_stride,
                             std::ptrdiff_t column_stride);

}  // namespace tarvona
