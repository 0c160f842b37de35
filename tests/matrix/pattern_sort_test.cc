/*
 * Tests the pattern sort of factor loadings. maxabs_col gives each row's column of largest
 * magnitude. sort_pattern groups rows by that column, taking the columns in order and each group
 * by descending signed loading. It marks the first row of each non-empty group by setting the high
 * bit of its label's first byte. sort_index is the quicksort underneath, and the tests fix its
 * order for equal keys exactly.
 */
#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "matrix/matrix_test_support.h"

namespace tarvona {
namespace {

using testing::make_matrix;
using testing::set_column_labels;
using testing::set_row_labels;

// Sets the high bit of the first byte, the same marker sort_pattern puts on the first row of each
// group.
std::string marked(std::string label) {
  label[0] = static_cast<char>(static_cast<unsigned char>(label[0]) | 0x80);
  return label;
}

std::vector<std::string> row_labels(const matrix& m) {
  std::vector<std::string> labels;
  for (int i = 0; i < m.nrows(); ++i) labels.push_back(m.getrowlab(i));
  return labels;
}

// Rows 0 and 3 tie in magnitude and keep column 0, and the all-zero row 1 also gives 0. Only row
// 2, with 0.1 against -0.3, gives 1.
TEST(MaxabsColTest, FirstColumnWinsTiesAndZeroRowsGiveZero) {
  matrix m = make_matrix({{0.5, -0.5}, {0, 0}, {0.1, -0.3}, {-0.2, 0.2}});
  EXPECT_EQ(m.maxabs_col(0), 0);
  EXPECT_EQ(m.maxabs_col(1), 0);
  EXPECT_EQ(m.maxabs_col(2), 1);
  EXPECT_EQ(m.maxabs_col(3), 0);
}

TEST(SortPatternTest, GroupsByLargestColumnDescendingWithMarkers) {
  matrix a = make_matrix({{0.9, 0.1}, {0.2, -0.8}, {0.7, 0.3}, {-0.95, 0.2}});
  set_row_labels(a, {"a", "b", "c", "d"});
  set_column_labels(a, {"Factor1", "Factor2"});
  const matrix before = a;
  matrix sorted = a.sort_pattern();
  // Within the Factor1 group rows go by signed value, so d, with -0.95, the largest magnitude,
  // comes last rather than first.
  EXPECT_EQ(row_labels(sorted), (std::vector<std::string>{marked("a"), "c", "d", marked("b")}));
  EXPECT_EQ(sorted.getcollab(0), "Factor1");
  EXPECT_EQ(sorted.getcollab(1), "Factor2");
  // Each row travels whole with its label.
  EXPECT_EQ(sorted.at(2, 0), -0.95);
  EXPECT_EQ(sorted.at(2, 1), 0.2);
  EXPECT_EQ(sorted.at(3, 1), -0.8);
  // sort_pattern returns a new matrix and leaves its source untouched.
  EXPECT_TRUE(testing::same_bits(before, a));
}

TEST(SortPatternTest, ZeroRowStandsBetweenPositiveAndNegativeValues) {
  matrix a = make_matrix({{-0.4, 0.1}, {0, 0}, {0.5, -0.5}, {0.3, 0.1}});
  set_row_labels(a, {"neg", "zero", "tie", "pos"});
  matrix sorted = a.sort_pattern();
  // The zero row joins column 0's group, and its 0 sorts between pos at 0.3 and neg at -0.4. tie
  // keeps column 0 by the first-column rule.
  EXPECT_EQ(row_labels(sorted), (std::vector<std::string>{marked("tie"), "pos", "zero", "neg"}));
}

TEST(SortPatternTest, EmptyGroupsHaveNoMarker) {
  matrix a = make_matrix({{0.1, 0.2, 0.9}, {0.8, 0.1, 0.1}, {0.1, 0.1, 0.7}});
  set_row_labels(a, {"a", "b", "c"});
  matrix sorted = a.sort_pattern();
  // No row has its largest value in column 1, so that group is empty. Only b and a, the heads of
  // the column 0 and column 2 groups, carry markers.
  EXPECT_EQ(row_labels(sorted), (std::vector<std::string>{marked("b"), marked("a"), "c"}));
}

TEST(SortPatternTest, OneColumnIsOneGroup) {
  matrix a = make_matrix({{0.2}, {-0.7}, {0.9}, {0.4}});
  set_row_labels(a, {"a", "b", "c", "d"});
  matrix sorted = a.sort_pattern();
  EXPECT_EQ(row_labels(sorted), (std::vector<std::string>{marked("c"), "d", "a", "b"}));
}

TEST(SortPatternTest, MarkersAlreadySetStaySet) {
  matrix a = make_matrix({{0.9, 0.1}, {0.8, 0.2}, {0.1, 0.6}});
  set_row_labels(a, {"a", marked("b").c_str(), "c"});
  matrix sorted = a.sort_pattern();
  // b was marked beforehand and stays marked, though it is second in its group.
  EXPECT_EQ(row_labels(sorted), (std::vector<std::string>{marked("a"), marked("b"), marked("c")}));
}

// The order this quicksort leaves equal keys in is part of the output: rows
// with equal loadings come out in this exact order.
TEST(SortIndexTest, EqualKeysFollowThisQuicksort) {
  matrix a = make_matrix({{0.5}, {0.5}, {0.5}, {0.5}, {0.5}});
  std::vector<int> list{0, 1, 2, 3, 4};
  // The arguments are the index list, the first and last positions (both inclusive) and the key
  // column. Five equal keys come out as 3 4 2 0 1.
  a.sort_index(list, 0, 4, 0);
  EXPECT_EQ(list, (std::vector<int>{3, 4, 2, 0, 1}));
  matrix mixed = make_matrix({{0.3}, {0.1}, {0.3}, {0.2}, {0.1}, {0.3}});
  std::vector<int> order{0, 1, 2, 3, 4, 5};
  mixed.sort_index(order, 0, 5, 0);
  // Equal keys in a mixed list are fixed too: the 0.1s come out as rows 4 then 1, and the 0.3s as
  // 5, 0, 2.
  EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 5, 0, 2}));
}

TEST(SortIndexTest, SortsAnyOrderAndEndsOnNaNKeys) {
  std::mt19937 engine(5);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  matrix a(300, 2);
  for (int i = 0; i < 300; ++i) {
    a.at(i, 0) = value(engine);
    // Every seventh row has a NaN in column 1. Sorting on that column must still finish and leave
    // list a permutation of 0 to 299.
    a.at(i, 1) = i % 7 == 0 ? std::numeric_limits<double>::quiet_NaN() : value(engine);
  }
  std::vector<int> list(300);
  std::iota(list.begin(), list.end(), 0);
  a.sort_index(list, 0, 299, 0);
  // Column 0 holds no NaN, so the list must be fully ascending in it.
  for (int k = 0; k + 1 < 300; ++k) EXPECT_LE(a.at(list[k], 0), a.at(list[k + 1], 0));
  a.sort_index(list, 0, 299, 1);
  std::vector<int> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(300);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(sorted, all);
}

}  // namespace
}  // namespace tarvona
