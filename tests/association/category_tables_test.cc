// The joint category tables of ordinal items against counts made directly:
// categories first seen out of order and late (after the first block of
// rows), both layouts in memory, and the items that are not ordinal.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "association/category_tables.h"

namespace tarvona::testing {
namespace {

// Items are the three columns of row-major values, and each pair table is checked against a map of
// the value pairs actually seen, so a combination never seen must hold 0.
TEST(CategoryTablesTest, CountsEveryPairInIncreasingCategoryOrder) {
  // 10,000 rows (several blocks); item 1's value -4 first appears at row
  // 9,000 and item 2 uses values in a scrambled order.
  const int n = 10000, p = 3;
  std::mt19937_64 random(3);
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    values.push_back(static_cast<double>(random() % 5 + 1));
    // Item 1 draws 0, 2.5 or 5, except on every seventh row from 9,000 on, where it takes -4, a
    // category that must still sort first.
    values.push_back(i >= 9000 && i % 7 == 0 ? -4.0 : static_cast<double>(random() % 3) * 2.5);
    const double scrambled[] = {7, -1, 3, 0.5};
    values.push_back(scrambled[random() % 4]);
  }
  // The same values laid out item after item, at index j * n + i, for the second call.
  std::vector<double> transposed(values.size());
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) transposed[static_cast<std::size_t>(j * n + i)] = values[static_cast<std::size_t>(i * p + j)];
  }
  // The last two arguments step from one row to the next and from one item to the next: p and 1
  // here, 1 and n for the transposed copy.
  const joint_tables tables = category_tables(values.data(), n, p, p, 1);
  EXPECT_EQ(tables.observations, n);
  // Both flags stay -1 when no item is reported.
  EXPECT_EQ(tables.not_finite, -1);
  EXPECT_EQ(tables.too_many, -1);
  ASSERT_EQ(tables.categories.size(), 3u);
  EXPECT_EQ(tables.categories[0], (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tables.categories[1], (std::vector<double>{-4, 0, 2.5, 5}));
  EXPECT_EQ(tables.categories[2], (std::vector<double>{-1, 0.5, 3, 7}));

  for (int j = 0; j < p; ++j) {
    for (int k = j + 1; k < p; ++k) {
      std::map<std::pair<double, double>, long long> expected;
      for (int i = 0; i < n; ++i)
        ++expected[{values[static_cast<std::size_t>(i * p + j)], values[static_cast<std::size_t>(i * p + k)]}];
      const std::vector<double>& rows = tables.categories[static_cast<std::size_t>(j)];
      const std::vector<double>& columns = tables.categories[static_cast<std::size_t>(k)];
      for (std::size_t a = 0; a < rows.size(); ++a) {
        for (std::size_t b = 0; b < columns.size(); ++b) {
          const auto found = expected.find({rows[a], columns[b]});
          // Each pair table is row-major with j's categories as rows, so cell (a, b) sits at a *
          // columns.size() + b.
          EXPECT_EQ(tables.pair(j, k)[a * columns.size() + b], found == expected.end() ? 0 : found->second)
              << j << " " << k << " " << a << " " << b;
        }
      }
    }
  }
  long long fours = 0;
  for (int i = 0; i < n; ++i) fours += values[static_cast<std::size_t>(i * p + 1)] == -4.0;
  // Index 0 of item 1's margin is the -4 category, sorted first though seen last.
  EXPECT_EQ(tables.margins[1][0], fours);

  // The item-after-item layout must give the same counts and margins as the row layout.
  const joint_tables by_column = category_tables(transposed.data(), n, p, 1, n);
  EXPECT_EQ(by_column.counts, tables.counts);
  EXPECT_EQ(by_column.margins, tables.margins);
}

TEST(CategoryTablesTest, ReportsTheFirstItemThatIsNotOrdinal) {
  std::vector<double> values;
  // Item 0 has 2 values, item 1 has 30 (i % 30 over 50 rows) and item 2 has 50; only the first
  // item over the limit, item 1, is reported with its count of values, and no tables are built.
  for (int i = 0; i < 50; ++i) values.insert(values.end(), {double(i % 2), double(i % 30), double(i)});
  const joint_tables many = category_tables(values.data(), 50, 3, 3, 1);
  EXPECT_EQ(many.too_many, 1);
  EXPECT_EQ(many.too_many_count, 30);
  EXPECT_TRUE(many.counts.empty());

  // Row 20 of item 2 becomes infinite; not_finite names that item by its index.
  values[3 * 20 + 2] = INFINITY;
  const joint_tables infinite = category_tables(values.data(), 50, 3, 3, 1);
  EXPECT_EQ(infinite.not_finite, 2);
}

}  // namespace
}  // namespace tarvona::testing
