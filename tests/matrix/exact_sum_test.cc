// An exact sum's quotient (the means of the correlation pass and of
// tarvona-import --missing mean) against Python's exact rational arithmetic
// (fractions.Fraction of each double, summed, divided, rounded once by
// float()), on sets that defeat a plain running sum: cancellation, overflow
// of the sum, subnormals, ties, and many random values of every magnitude.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/exact_sum.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

std::string shortest(double value) {
  char text[64];
  auto [end, status] = std::to_chars(text, text + sizeof text, value);
  (void)status;
  return std::string(text, end);
}

// One line per set: Python's correctly rounded mean, as repr prints it.
std::vector<double> python_means(const std::vector<std::vector<double>>& sets) {
  temp_dir dir;
  std::string input;
  for (const auto& set : sets) {
    for (double value : set) input += shortest(value) + " ";
    input += "\n";
  }
  dir.write("sets.txt", input);
  const std::string script =
      "import sys\n"
      "from fractions import Fraction\n"
      "for line in open(sys.argv[1]):\n"
      "    values = [Fraction(float(t)) for t in line.split()]\n"
      "    print(repr(float(sum(values) / len(values))))\n";
  dir.write("mean.py", script);
  std::string command = "/usr/bin/python3 '" + dir.file("mean.py") + "' '" + dir.file("sets.txt") + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<double> means;
  if (!pipe) return means;
  std::array<char, 128> line;
  while (std::fgets(line.data(), line.size(), pipe.get())) means.push_back(std::strtod(line.data(), nullptr));
  return means;
}

TEST(ExactSumTest, MeanIsTheExactMeanRoundedOnce) {
  std::vector<std::vector<double>> sets = {
      {0.1, 0.2, 0.3},
      {1e308, 1e308, -1e308, 1e308},
      {1.0, 1e-300, -1.0},
      {5e-324, 5e-324, 5e-324},
      {5e-324, 0.0},
      {1.5e-323, 0.0},
      {1e16, 1.0, -1e16},
      {-0.0, -0.0},
      {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
      {1.7976931348623157e308, 1.7976931348623157e308},
      {-3.0, 1.0},
      {2.0, 3.0, 3.0},
  };
  std::mt19937_64 random(20260318);
  for (int set = 0; set < 20; ++set) {
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) {
      // Random bits with the exponent field kept below all ones: every
      // finite double, subnormals and both signs included.
      std::uint64_t bits = random();
      if (((bits >> 52) & 0x7FF) == 0x7FF) bits ^= 1ULL << 62;
      double value;
      std::memcpy(&value, &bits, sizeof value);
      // Half of the sets keep to one range of magnitudes, where the sum
      // keeps its digits and the mean is a number of interest.
      int exponent = 0;
      if (set % 2 == 0) value = std::ldexp(std::frexp(value, &exponent), static_cast<int>(random() % 40) - 20);
      values.push_back(value);
    }
    sets.push_back(values);
  }
  std::vector<double> expected = python_means(sets);
  ASSERT_EQ(sets.size(), expected.size()) << "/usr/bin/python3 did not compute the means";
  for (std::size_t s = 0; s < sets.size(); ++s) {
    exact_sum sum;
    for (double value : sets[s]) sum.add(value);
    double mean = sum.quotient(static_cast<std::uint32_t>(sets[s].size()));
    EXPECT_EQ(shortest(expected[s]), shortest(mean)) << "set " << s;
  }
}

}  // namespace
}  // namespace tarvona::testing
