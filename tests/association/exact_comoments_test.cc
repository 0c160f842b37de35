// The sums of products of the correlation pass must be exact whatever path a
// value takes: the split into parts, the short path of whole numbers, or one
// product at a time. Each case is checked against the plainest exact sum: every
// product x_j * x_k, scaled as the pass scales it, added to an exact_sum as
// its rounded value and its exact error. The cases cross the ends of blocks,
// feed the observations in different chunks and split the pairs in shares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "association/exact_comoments.h"
#include "matrix/exact_sum.h"

namespace tarvona::testing {
namespace {

using data_rows = std::vector<double>;

/// What values a column holds.
enum class column_kind { likert, counts, decimals, halves, wide };

double draw(column_kind kind, std::mt19937_64& engine) {
  std::normal_distribution<double> normal(0.0, 1.0);
  switch (kind) {
    case column_kind::likert:
      return static_cast<double>(std::uniform_int_distribution<int>(1, 7)(engine));
    case column_kind::counts:
      return static_cast<double>(std::uniform_int_distribution<int>(0, 200000)(engine));
    case column_kind::decimals:
      return std::round((3.0 + normal(engine)) * 1000.0) / 1000.0;
    case column_kind::halves:
      return std::round(normal(engine) * 8.0) / 2.0;
    case column_kind::wide:
      // Magnitudes over 2^-30 to 2^30, full mantissas: many values fall
      // outside the split of their block.
      return std::ldexp(normal(engine), std::uniform_int_distribution<int>(-30, 30)(engine));
  }
  return 0.0;
}

/// `observations` rows of one value per column, by kinds.
data_rows make_rows(int observations, const std::vector<column_kind>& kinds, unsigned seed) {
  std::mt19937_64 engine(seed);
  data_rows rows;
  for (int i = 0; i < observations; ++i) {
    for (column_kind kind : kinds) rows.push_back(draw(kind, engine));
  }
  return rows;
}

/// The exact sum of x_j * x_k / 2^scale over the rows, one product at a time.
exact_sum reference_products(const data_rows& rows, int variables, int j, int k, int scale_j, int scale_k) {
  exact_sum sum;
  for (std::size_t at = 0; at < rows.size(); at += static_cast<std::size_t>(variables)) {
    const double x = std::ldexp(rows[at + static_cast<std::size_t>(j)], -scale_j);
    const double y = std::ldexp(rows[at + static_cast<std::size_t>(k)], -scale_k);
    const double product = x * y;
    sum.add(product);
    sum.add(std::fma(x, y, -product));
  }
  return sum;
}

/// Feeds the rows to `sums` in chunks of `chunk` observations (all at once
/// for 0).
void feed(exact_comoments& sums, const data_rows& rows, int variables, int chunk) {
  const int observations = static_cast<int>(rows.size()) / variables;
  const int step = chunk == 0 ? observations : chunk;
  for (int i = 0; i < observations; i += step) {
    const int count = std::min(step, observations - i);
    sums.add_rows(rows.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(variables), count);
  }
  sums.finish();
}

void expect_exact(const exact_comoments& sums, const data_rows& rows, int variables) {
  for (int j = 0; j < variables; ++j) {
    for (int k = j; k < variables; ++k) {
      if (!sums.holds(j, k)) continue;
      const int scale_j = sums.product_scale(j, j) / 2;
      const int scale_k = sums.product_scale(k, k) / 2;
      ASSERT_EQ(sums.product_scale(j, k), scale_j + scale_k);
      bool expected_negative = false, negative = false;
      const exact_sum expected = reference_products(rows, variables, j, k, scale_j, scale_k);
      const std::vector<std::uint32_t> expected_digits = expected.magnitude_digits(expected_negative);
      ASSERT_EQ(sums.products(j, k).magnitude_digits(negative), expected_digits) << "pair " << j << " " << k;
      ASSERT_EQ(negative, expected_negative) << "pair " << j << " " << k;
    }
  }
}

struct columns_case {
  const char* name;
  std::vector<column_kind> kinds;
};

TEST(ExactComomentsTest, EveryPathGivesTheExactSums) {
  using enum column_kind;
  const columns_case column_cases[] = {
      {"likert items", {likert, likert, likert, likert, likert, likert, likert, likert, likert}},
      {"counts and halves", {counts, halves, counts, halves, likert}},
      {"decimals", {decimals, decimals, decimals, decimals, decimals, decimals}},
      {"mixed", {likert, decimals, counts, wide, halves, likert, decimals, likert, wide, likert, counts}},
      // Runs of whole variables wider than a vector beside decimals, so that
      // rows of pairs take the whole numbers' short path next to full ones.
      {"whole and decimal tiles",
       {likert, likert, likert, likert, likert, likert, likert, likert, decimals, decimals, decimals, likert, likert,
        likert, likert, likert, likert, likert, counts, counts, decimals}},
  };
  // Below, at and above the ends of the first blocks, and a few blocks.
  const int observation_counts[] = {1, 2, 5, 60, 64, 65, 401, 1020, 1024, 1030, 2600};
  // All at once, one at a time, the pipeline's batches, an odd chunk.
  const int chunks[] = {0, 1, 256, 7};
  for (const columns_case& columns : column_cases) {
    const int variables = static_cast<int>(columns.kinds.size());
    for (int observations : observation_counts) {
      const data_rows rows = make_rows(observations, columns.kinds, static_cast<unsigned>(observations));
      for (int chunk : chunks) {
        if (chunk > observations) continue;
        SCOPED_TRACE(std::string(columns.name) + ", " + std::to_string(observations) + " observations in chunks of " +
                     std::to_string(chunk));
        exact_comoments whole(variables, 0, variables, 1000);
        feed(whole, rows, variables, chunk);
        ASSERT_TRUE(whole.within_limit());
        expect_exact(whole, rows, variables);
      }
      // Three shares of the pairs, as three threads keep them.
      SCOPED_TRACE(std::string(columns.name) + ", " + std::to_string(observations) + " observations in three shares");
      const int cuts[] = {0, 2, 2 + (variables - 2) / 2, variables};
      for (int share = 0; share < 3; ++share) {
        exact_comoments part(variables, cuts[share], cuts[share + 1], 1000);
        feed(part, rows, variables, 256);
        expect_exact(part, rows, variables);
      }
    }
  }
}

// Whole numbers take the short path only while every observation of a sweep
// is whole; a decimal, a huge value or an infinity arriving among them must
// still be counted exactly (infinities are left out of the products).
TEST(ExactComomentsTest, WholeNumbersInterruptedByOtherValues) {
  const int variables = 4;
  data_rows rows = make_rows(300, {column_kind::likert, column_kind::likert, column_kind::counts, column_kind::likert},
                             3);
  rows[4 * 70 + 1] = 2.125;
  rows[4 * 71 + 0] = 0.1;
  rows[4 * 130 + 3] = 1e12;
  rows[4 * 200 + 2] = -3e-9;
  data_rows finite = rows;
  rows[4 * 250 + 1] = INFINITY;
  finite[4 * 250 + 1] = 0.0;
  for (int chunk : {0, 1, 256}) {
    SCOPED_TRACE(chunk);
    exact_comoments sums(variables, 0, variables, 1000);
    feed(sums, rows, variables, chunk);
    expect_exact(sums, finite, variables);
  }
}

// Values that grow a thousandfold partway through a block: a later batch
// ends the block early (or its values go one at a time) and the sums stay
// exact; the first values, far below the later bounds, too.
TEST(ExactComomentsTest, ValuesThatOutgrowTheirBlock) {
  const int variables = 5;
  data_rows rows = make_rows(700, {column_kind::decimals, column_kind::likert, column_kind::wide, column_kind::decimals,
                                   column_kind::halves},
                             4);
  for (std::size_t at = 150 * variables; at < rows.size(); ++at) rows[at] *= 1024.0 + (at % 3 == 0 ? 0.5 : 0.0);
  for (int chunk : {0, 1, 7, 256}) {
    SCOPED_TRACE(chunk);
    exact_comoments sums(variables, 0, variables, 1000);
    feed(sums, rows, variables, chunk);
    expect_exact(sums, rows, variables);
  }
}

}  // namespace
}  // namespace tarvona::testing
