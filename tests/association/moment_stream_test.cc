// The exact moments for callers other than the program's pass: values in
// memory in either order, and constant variables that are reported rather
// than refused. Each must give the bits of the program's own .mns, .sig and
// .cor for the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "association/exact_moments.h"
#include "support/e2e.h"
#include "text/number_text.h"

namespace tarvona::testing {
namespace {

/// The values (after the labels) of a matrix file with one label column.
std::vector<double> file_values(const std::string& text) {
  std::vector<double> values;
  std::size_t line_start = text.find('\n', text.find('\n') + 1) + 1;
  while (line_start < text.size()) {
    const std::size_t line_end = text.find('\n', line_start);
    std::string line = text.substr(line_start, line_end - line_start);
    std::size_t at = line.find(' ');
    while (at != std::string::npos) {
      const std::size_t next = line.find(' ', at + 1);
      const std::string token = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      if (!token.empty() && token != "\r") values.push_back(to_number(token));
      at = next;
    }
    line_start = line_end + 1;
  }
  return values;
}

std::string six_digits(double value) { return std::string(format_general(value, 6).view()); }

TEST(MomentStreamTest, RowAndColumnOrderGiveTheProgramsBits) {
  // Decimal data with offsets, so that rounding differs between methods.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digits(-99999, 99999);
  const int n = 1500;
  const int p = 4;
  std::vector<double> rows(static_cast<std::size_t>(n * p));
  std::string data = std::to_string(n) + " " + std::to_string(p) + "\nA B C D\n";
  for (int i = 0; i < n; ++i) {
    data += "o" + std::to_string(i + 1);
    for (int j = 0; j < p; ++j) {
      const std::string text = std::to_string(1000 * j) + "." + std::to_string(std::abs(digits(random)));
      rows[static_cast<std::size_t>(i * p + j)] = to_number(text);
      data += " " + text;
    }
    data += "\n";
  }
  std::vector<double> columns(rows.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) columns[static_cast<std::size_t>(j * n + i)] = rows[static_cast<std::size_t>(i * p + j)];

  temp_dir dir;
  dir.write("EX.dat", data);
  const run_result run = run_tarvona_binary(dir, {"EX", "-N1"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<double> cor = file_values(dir.read("EX.cor"));
  const std::vector<double> mns = file_values(dir.read("EX.mns"));
  const std::vector<double> sig = file_values(dir.read("EX.sig"));

  for (int threads : {1, 2}) {
    const exact_moments_result by_rows = exact_moments(rows.data(), n, p, p, 1, threads);
    const exact_moments_result by_columns = exact_moments(columns.data(), n, p, 1, n, threads);
    for (const exact_moments_result* result : {&by_rows, &by_columns}) {
      ASSERT_EQ(result->not_finite, -1);
      EXPECT_TRUE(result->constant.empty());
      EXPECT_EQ(result->observations, n);
      for (int j = 0; j < p; ++j) {
        EXPECT_EQ(six_digits(result->means[j]), six_digits(mns[j]));
        EXPECT_EQ(six_digits(result->deviations[j]), six_digits(sig[j]));
        for (int k = 0; k < p; ++k)
          EXPECT_EQ(six_digits(result->correlations[j * p + k]), six_digits(cor[j * p + k]));
      }
    }
    // Not only the printed digits: the two orders give the same doubles.
    EXPECT_EQ(by_rows.correlations, by_columns.correlations);
    EXPECT_EQ(by_rows.means, by_columns.means);
    EXPECT_EQ(by_rows.deviations, by_columns.deviations);
  }
}

TEST(MomentStreamTest, ConstantAndNotFiniteVariablesAreReported) {
  const double values[] = {1, 5, 2, 7,   //
                           2, 5, 4, 7,   //
                           4, 5, 5, 7};  // B and D are constant
  const exact_moments_result result = exact_moments(values, 3, 4, 4, 1);
  ASSERT_EQ(result.not_finite, -1);
  EXPECT_EQ(result.constant, (std::vector<int>{1, 3}));
  EXPECT_EQ(result.deviations[1], 0.0);
  EXPECT_EQ(result.means[1], 5.0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(result.correlations[1 * 4 + k], 0.0);
    EXPECT_EQ(result.correlations[k * 4 + 3], 0.0);
  }
  EXPECT_EQ(result.correlations[0], 1.0);
  EXPECT_GT(result.correlations[0 * 4 + 2], 0.9);

  const double infinite = std::numeric_limits<double>::infinity();
  const double bad[] = {1, 2, 3, infinite, 4, 6};
  EXPECT_EQ(exact_moments(bad, 3, 2, 2, 1).not_finite, 1);
}

}  // namespace
}  // namespace tarvona::testing
