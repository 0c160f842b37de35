// The random numbers of the parallel analysis: the same bits as an
// independent Python implementation of the stated algorithms, and streams
// that depend on the seed and the iteration alone.
#include "factor_retention/random_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

// The draws that reference_stream.py prints, in its order.
std::vector<double> draws(std::uint64_t seed, std::uint64_t iteration) {
  random_stream stream(seed, iteration);
  std::vector<double> values;
  for (int i = 0; i < 4; ++i) values.push_back(stream.uniform());
  for (int i = 0; i < 5; ++i) values.push_back(stream.normal());
  for (double degrees : {7.0, 2.0, 30.0}) values.push_back(stream.chi_square(degrees));
  return values;
}

TEST(RandomStreamTest, SameBitsAsAnIndependentImplementation) {
  const std::pair<std::uint64_t, std::uint64_t> streams[] = {
      {1, 0}, {1, 1}, {1, 999}, {42, 7}, {18446744073709551615ULL, 3}};
  for (const auto& [seed, iteration] : streams) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", iteration " + std::to_string(iteration));
    std::istringstream expected(
        run_reference_script("tests/factor_retention/reference_stream.py", std::to_string(seed) + " " + std::to_string(iteration)));
    const std::vector<double> actual = draws(seed, iteration);
    std::string hex;
    for (double value : actual) {
      ASSERT_TRUE(expected >> hex) << "reference_stream.py printed too few numbers";
      EXPECT_EQ(std::strtod(hex.c_str(), nullptr), value) << hex;
    }
  }
}

TEST(RandomStreamTest, StreamsDifferByIterationAndSeedOnly) {
  EXPECT_EQ(draws(5, 2), draws(5, 2));
  EXPECT_NE(draws(5, 2), draws(5, 3));
  EXPECT_NE(draws(5, 2), draws(6, 2));
  // Iteration i + 1 is not iteration i shifted by a draw.
  random_stream first(5, 2);
  random_stream second(5, 3);
  first.next_bits();
  EXPECT_NE(first.next_bits(), second.next_bits());
}

// Moments of many draws within a few standard errors of the distribution's.
TEST(RandomStreamTest, DrawsHaveTheirDistributionsMoments) {
  random_stream stream(3, 0);
  const int count = 200000;
  double sum = 0.0;
  double squares = 0.0;
  for (int i = 0; i < count; ++i) {
    const double x = stream.normal();
    sum += x;
    squares += x * x;
  }
  EXPECT_NEAR(0.0, sum / count, 5 * std::sqrt(1.0 / count));
  EXPECT_NEAR(1.0, squares / count, 5 * std::sqrt(2.0 / count));
  for (double degrees : {2.0, 5.0, 250.0}) {
    double chi_sum = 0.0;
    for (int i = 0; i < count / 4; ++i) chi_sum += stream.chi_square(degrees);
    // Mean k, variance 2k.
    EXPECT_NEAR(degrees, chi_sum / (count / 4), 5 * std::sqrt(2.0 * degrees / (count / 4))) << degrees;
  }
}

}  // namespace
}  // namespace tarvona::testing
