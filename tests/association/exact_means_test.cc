// The mean of an exact sum, and each mean of exact_means, must be the double
// nearest to the exact mean of the values. Each case is checked against an
// independent exact computation: the values and n copies of the result are
// summed as floating-point expansions (lists of non-overlapping doubles whose
// sum is exact, since the error of every addition is itself a double), and
// the difference is compared with half the gaps to the neighbouring doubles.
#include "association/exact_means.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matrix/exact_sum.h"
#include "text/number_text.h"

namespace tarvona {
namespace {

/// An exact sum of doubles as an expansion with its largest part last.
class expansion {
 public:
  void add(double value) {
    // Knuth's two-sum for each part from the smallest, dropping zero errors.
    std::vector<double> grown;
    double carried = value;
    for (double part : parts_) {
      const double sum = carried + part;
      const double virtual_part = sum - carried;
      const double error = (carried - (sum - virtual_part)) + (part - virtual_part);
      if (error != 0.0) grown.push_back(error);
      carried = sum;
    }
    if (carried != 0.0) grown.push_back(carried);
    parts_ = std::move(grown);
  }
  /// -1, 0 or 1: the largest part outweighs all the others together.
  int sign() const { return parts_.empty() ? 0 : (parts_.back() > 0.0 ? 1 : -1); }

 private:
  std::vector<double> parts_;
};

/// Checks that `mean` is the double nearest to the exact mean of `values`,
/// ties to the even significand.
void expect_nearest_mean(const std::vector<double>& values, double mean) {
  // 2 * (sum - n * mean), exact; doubling keeps half a subnormal gap whole.
  expansion difference;
  for (double value : values) difference.add(2.0 * value);
  for (std::size_t i = 0; i < values.size(); ++i) difference.add(-2.0 * mean);
  const double n = static_cast<double>(values.size());
  const double gap_above = std::nextafter(mean, INFINITY) - mean;
  const double gap_below = mean - std::nextafter(mean, -INFINITY);
  expansion above = difference;  // 2 * (sum - n * (mean + gap_above / 2))
  above.add(-n * gap_above);
  expansion below = difference;  // 2 * (sum - n * (mean - gap_below / 2))
  below.add(n * gap_below);
  const bool even = (std::bit_cast<std::uint64_t>(mean) & 1) == 0;
  EXPECT_TRUE(above.sign() < 0 || (above.sign() == 0 && even))
      << "the exact mean is nearer the next double up";
  EXPECT_TRUE(below.sign() > 0 || (below.sign() == 0 && even))
      << "the exact mean is nearer the next double down";
}

double mean_of(const std::vector<double>& values) {
  exact_sum sum;
  for (double value : values) sum.add(value);
  return sum.quotient(static_cast<std::uint32_t>(values.size()));
}

/// The means by exact_means: with the values in five rotations as five
/// variables, added in pairs as the correlation pass adds them (enough
/// variables for a vector and a remainder, and each rotation meets its
/// bounds in a different order); then as one variable, one by one.
std::vector<double> exact_means_results(const std::vector<double>& values) {
  constexpr std::size_t rotations = 5;
  exact_means rotated(rotations);
  exact_means single(1);
  const std::size_t n = values.size();
  std::vector<double> rows(2 * rotations);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t slot = i % 2;
    for (std::size_t k = 0; k < rotations; ++k)
      rows[slot * rotations + k] = values[(i + k * n / rotations) % n];
    if (slot == 1) rotated.add_pair(rows.data(), rows.data() + rotations);
    single.add(&values[i]);
  }
  if (n % 2 == 1) rotated.add(rows.data());
  std::vector<double> result;
  for (std::size_t k = 0; k < rotations; ++k) result.push_back(rotated.mean(static_cast<int>(k)));
  result.push_back(single.mean(0));
  return result;
}

std::vector<double> read_values(std::initializer_list<const char*> tokens) {
  std::vector<double> values;
  for (const char* token : tokens) values.push_back(to_number(token));
  return values;
}

struct mean_case {
  const char* name;
  std::vector<double> values;
  /// The mean with 6 significant digits as a result file holds it ("-0"
  /// for a negative zero); empty: not checked.
  std::string written = "";
};

TEST(ExactSumTest, MeanIsTheDoubleNearestTheExactMean) {
  std::mt19937_64 engine(5);
  std::vector<double> shifted;
  for (int i = 0; i < 1000; ++i) {
    const std::string token =
        std::to_string(100000000 + engine() % 100) + "." + std::to_string(1000 + engine() % 9000);
    shifted.push_back(to_number(token));
  }
  std::vector<double> huge_among_small(999, 1e-300);
  huge_among_small.insert(huge_among_small.begin() + 500, 1e300);
  // (2^52 + 1) * 2^944 + 2^943 is a tie of a 54-bit significand, and stays
  // one after division by 4; the tiny value decides it downwards. A
  // double-double sum loses the tiny value and rounds the tie up to even.
  const std::vector<double> tie_broken_by_tiny = {std::ldexp(0x1p52 + 1.0, 944), 0x1p943, -1e-300, 0.0};
  // Signs and scales from 1e-30 to 1e30 mixed, over many carry settlements.
  std::vector<double> mixed;
  std::uniform_real_distribution<double> scale(-30.0, 30.0);
  for (int i = 0; i < 20000; ++i) mixed.push_back((i % 3 == 0 ? -1.0 : 1.0) * std::pow(10.0, scale(engine)));
  const double smallest = std::numeric_limits<double>::denorm_min();

  const std::vector<mean_case> cases = {
      {"4 decimals, exact mean just above the tie 1.234575",
       read_values({"-0.6395", "-2.0935", "2.8763", "2.6472", "-0.5242", "-0.5310", "0.0173", "8.1240"}),
       "1.23458"},
      {"4 decimals, exact mean just below the tie 1.234575",
       read_values({"-2.1930", "2.3295", "1.7941", "1.3403", "2.5691", "2.8152", "0.4745", "0.7469"}),
       "1.23457"},
      {"4 decimals, exact mean just beyond the tie -1.234575",
       read_values({"-0.8822", "-0.0101", "0.3186", "0.6941", "-0.5522", "1.1728", "-0.9152", "-9.7024"}),
       "-1.23458"},
      {"integers with mean 0", {-1, -6, 6, 1}, "0"},
      {"integers with mean 2.5", {8, 8, 1, -7}, "2.5"},
      {"integers whose mean is a tie go to the even significand", {0x1p53, 1}},
      {"a million copies of 0.1", std::vector<double>(1000000, 0.1), "0.1"},
      {"4 decimals shifted by 10^8", shifted},
      {"one huge value among small ones", huge_among_small},
      {"a tie of huge values broken by a tiny one", tie_broken_by_tiny},
      // 2^53 + 4/3 units of 2^-1074: the quotient's dropped bit is a bare
      // half, and only the remainder of the division lifts the mean above it.
      {"just above a tie by the remainder only", {0x1p-1021 * 3, 4 * smallest, 0.0}},
      {"subnormal mean on a tie goes to the even unit", {5 * smallest, 0.0}},
      {"subnormal mean below half a unit is +0", {-smallest, 2 * smallest, 0.0}, "0"},
      {"mixed signs and scales", mixed},
  };
  for (const mean_case& c : cases) {
    SCOPED_TRACE(c.name);
    const double mean = mean_of(c.values);
    expect_nearest_mean(c.values, mean);
    if (!c.written.empty()) {
      EXPECT_EQ(format_general(mean, 6).view(), c.written);
    }
    for (double by_rows : exact_means_results(c.values)) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(by_rows), std::bit_cast<std::uint64_t>(mean)) << "exact_means";
    }
  }
}

TEST(ExactSumTest, NonFiniteValuesGiveWhatAPlainSumGives) {
  const double inf = INFINITY;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> cases = {
      {1.0, inf, -2.0}, {-inf, 5.0}, {inf, 1e308, -inf}, {nan, 1.0}, {1e308, 1e308, inf}};
  for (const std::vector<double>& values : cases) {
    double plain = 0.0;
    for (double value : values) plain += value;
    plain /= static_cast<double>(values.size());
    std::vector<double> means = exact_means_results(values);
    means.push_back(mean_of(values));
    for (double mean : means) {
      EXPECT_EQ(std::isnan(mean), std::isnan(plain));
      if (!std::isnan(plain)) {
        EXPECT_EQ(mean, plain);
      }
    }
  }
}

}  // namespace
}  // namespace tarvona
