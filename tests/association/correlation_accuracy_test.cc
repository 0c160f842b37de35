// Numerical checks of the correlation pass: agreement with an independent
// two-pass computation, and stability for data far from zero relative to
// their spread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "association/correlation.h"
#include "association/stage_runner.h"
#include "matrix/matrix.h"

namespace tarvona::testing {
namespace {

using data_rows = std::vector<std::vector<double>>;

/// Observations of a two-factor model, each value rounded to 4 decimals as
/// its text will hold it.
data_rows factor_model_data(int observations, int variables, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  data_rows rows(static_cast<std::size_t>(observations));
  for (auto& row : rows) {
    const double first = normal(engine), second = normal(engine);
    for (int j = 0; j < variables; ++j) {
      const double loading = 0.3 + 0.1 * j;
      const double value = 50.0 + 10.0 * (loading * (j % 2 ? first : second) + 0.6 * normal(engine));
      row.push_back(std::round(value * 1e4) / 1e4);
    }
  }
  return rows;
}

/// A number of ten-thousandths as decimal text with 4 decimals, exactly.
std::string four_decimals(long long units) {
  const long long magnitude = std::llabs(units);
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%04lld", units < 0 ? "-" : "", magnitude / 10000, magnitude % 10000);
  return text;
}

/// The matrix file text of the data, every value plus `offset` (a whole
/// number), added in decimal so that the shifted text is exact.
std::string data_file(const data_rows& rows, long long offset = 0) {
  const std::size_t variables = rows.front().size();
  std::string text = std::to_string(rows.size());
  text += ' ';
  text += std::to_string(variables);
  text += '\n';
  for (std::size_t j = 0; j < variables; ++j) {
    text += 'v';
    text += std::to_string(j + 1);
    text += ' ';
  }
  text += '\n';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += 'o';
    text += std::to_string(i + 1);
    for (double value : rows[i]) {
      text += ' ';
      text += four_decimals(std::llround(value * 1e4) + offset * 10000);
    }
    text += '\n';
  }
  return text;
}

struct reference_moments {
  std::vector<long double> means, deviations;
  std::vector<std::vector<long double>> correlations;
};

/// Means, then deviations about them: the textbook two-pass computation.
reference_moments two_pass(const data_rows& rows) {
  const std::size_t p = rows.front().size();
  const long double n = static_cast<long double>(rows.size());
  reference_moments result;
  result.means.assign(p, 0.0L);
  for (const auto& row : rows) {
    for (std::size_t j = 0; j < p; ++j) result.means[j] += row[j];
  }
  for (auto& mean : result.means) mean /= n;
  std::vector<std::vector<long double>> covariances(p, std::vector<long double>(p, 0.0L));
  for (const auto& row : rows) {
    for (std::size_t j = 0; j < p; ++j) {
      for (std::size_t k = 0; k < p; ++k) {
        covariances[j][k] += (row[j] - result.means[j]) * (row[k] - result.means[k]);
      }
    }
  }
  for (std::size_t j = 0; j < p; ++j) result.deviations.push_back(std::sqrt(covariances[j][j] / n));
  result.correlations.assign(p, std::vector<long double>(p, 0.0L));
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t k = 0; k < p; ++k) {
      result.correlations[j][k] = covariances[j][k] / n / (result.deviations[j] * result.deviations[k]);
    }
  }
  return result;
}

/// Files hold 6 significant digits: half a unit in the 6th digit, plus slack.
void expect_six_digits(double written, long double exact) {
  EXPECT_NEAR(written, static_cast<double>(exact), 6e-6 * std::fabs(static_cast<double>(exact)) + 1e-300);
}

TEST(CorrelationAccuracyTest, AgreesWithIndependentTwoPassComputation) {
  const data_rows rows = factor_model_data(400, 6, 7);
  temp_dir dir;
  dir.write("DATA.dat", data_file(rows));
  ASSERT_EQ(run_stage(dir, compute_correlations).exit_code, 0);
  const reference_moments exact = two_pass(rows);
  const matrix means = matrix::from_file(dir.file("DATA.mns"));
  const matrix deviations = matrix::from_file(dir.file("DATA.sig"));
  const matrix correlations = matrix::from_file(dir.file("DATA.cor"));
  for (int j = 0; j < 6; ++j) {
    expect_six_digits(means.val(0, j), exact.means[j]);
    expect_six_digits(deviations.val(0, j), exact.deviations[j]);
    EXPECT_EQ(correlations.val(j, j), 1.0);
    for (int k = 0; k < 6; ++k) {
      expect_six_digits(correlations.val(j, k), exact.correlations[j][k]);
      EXPECT_EQ(correlations.val(j, k), correlations.val(k, j));
    }
  }
}

TEST(CorrelationAccuracyTest, ShiftByTenToTheEighthKeepsCorrelationsAndDeviations) {
  const data_rows rows = factor_model_data(500, 5, 11);
  temp_dir plain, shifted;
  plain.write("DATA.dat", data_file(rows));
  // Values near 50 with 4 decimals become 1000000xx.xxxx: 13 significant digits.
  shifted.write("DATA.dat", data_file(rows, 100000000));
  ASSERT_EQ(run_stage(plain, compute_correlations).exit_code, 0);
  ASSERT_EQ(run_stage(shifted, compute_correlations).exit_code, 0);
  const matrix r_plain = matrix::from_file(plain.file("DATA.cor"));
  const matrix r_shifted = matrix::from_file(shifted.file("DATA.cor"));
  const matrix sd_plain = matrix::from_file(plain.file("DATA.sig"));
  const matrix sd_shifted = matrix::from_file(shifted.file("DATA.sig"));
  const matrix mean_shifted = matrix::from_file(shifted.file("DATA.mns"));
  const reference_moments exact = two_pass(rows);
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(sd_shifted.val(0, j), sd_plain.val(0, j), 2e-6 * sd_plain.val(0, j));
    expect_six_digits(mean_shifted.val(0, j), 1e8L + exact.means[j]);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(r_shifted.val(j, k), r_plain.val(j, k), 1e-6);
  }
}

TEST(CorrelationAccuracyTest, SmallSpreadFarFromZeroIsNotTakenForZeroVariance) {
  // Three values a tenth apart around 10^8, repeated: the mean of the squares
  // minus the squared mean loses every digit here.
  std::string data = "999 2\nA B\n";
  const char* a_values[] = {"100000000.2", "100000000.1", "100000000.3"};
  for (int i = 0; i < 999; ++i) {
    const char* b_values[] = {"1", "0", "2"};
    data += "o ";
    data += a_values[i % 3];
    data += ' ';
    data += b_values[i % 3];
    data += '\n';
  }
  temp_dir dir;
  dir.write("DATA.dat", data);
  stage_result result = run_stage(dir, compute_correlations);
  ASSERT_EQ(result.exit_code, 0) << result.transcript;
  const matrix deviations = matrix::from_file(dir.file("DATA.sig"));
  const matrix correlations = matrix::from_file(dir.file("DATA.cor"));
  EXPECT_NEAR(deviations.val(0, 0), std::sqrt(0.02 / 3.0), 1e-6);
  // A and B rise and fall together exactly: 0.2 with 1, 0.1 with 0, 0.3 with 2.
  EXPECT_NEAR(correlations.val(0, 1), 1.0, 1e-6);
}

TEST(CorrelationAccuracyTest, ConstantVariableHasExactlyZeroVarianceAtAnyMagnitude) {
  for (const char* constant : {"4", "0.1", "100000000.7", "-3.3e-200", "123456789012345"}) {
    SCOPED_TRACE(constant);
    std::string data = "5 2\nA B\n";
    for (int i = 0; i < 5; ++i) data += "o " + std::to_string(i * i) + " " + constant + "\n";
    temp_dir dir;
    dir.write("DATA.dat", data);
    stage_result result = run_stage(dir, compute_correlations);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.transcript, "Note: The raw data file has 5 subjects and 2 variables.\n" +
                                     fatal_lines("CORRELATION: A VARIABLE HAS A VARIANCE OF 0, VARIABLE  B"));
  }
}

}  // namespace
}  // namespace tarvona::testing
