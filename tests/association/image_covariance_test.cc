/*
 * Tests of the image covariance stage, which reads a correlation matrix from DATA.cor and writes
 * DATA.cov and DATA.mod. Most tests write the correlation file themselves, run
 * compute_image_covariance through run_stage, and compare both outputs with closed forms or with
 * entries built from an inverse computed here. The last test runs the whole
 * build_association_matrices stage in mode 'I' from raw data, so the correlation step runs before
 * the inversion fails.
 */
#include "association/image_covariance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "association/correlation.h"
#include "association/stage_runner.h"
#include "matrix/matrix.h"

namespace tarvona::testing {
namespace {

using square = std::vector<std::vector<double>>;

// The header repeats the size as rows and columns, and lines end in CRLF. std::to_string prints
// six decimals, so every value used here is written exactly.
std::string correlation_file(const std::vector<std::string>& names, const square& r) {
  std::string text = std::to_string(names.size()) + " " + std::to_string(names.size()) + " \r\n";
  for (const std::string& name : names) text += name + " ";
  text += "\r\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += names[i] + " ";
    for (double value : r[i]) text += std::to_string(value) + " ";
    text += "\r\n";
  }
  return text;
}

/// Gauss-Jordan elimination with partial pivoting, independent of the matrix engine.
square invert(square a) {
  const std::size_t n = a.size();
  square inverse(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) inverse[i][i] = 1.0;
  // Each row operation on `a` is repeated on `inverse`. Once `a` has been reduced to the identity,
  // `inverse` holds the inverse of the matrix passed in.
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    // Rows are swapped in both matrices so that the same operations keep being applied to each.
    std::swap(a[c], a[pivot]);
    std::swap(inverse[c], inverse[pivot]);
    const double divisor = a[c][c];
    for (std::size_t k = 0; k < n; ++k) a[c][k] /= divisor, inverse[c][k] /= divisor;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double factor = a[r][c];
      for (std::size_t k = 0; k < n; ++k) a[r][k] -= factor * a[c][k], inverse[r][k] -= factor * inverse[c][k];
    }
  }
  return inverse;
}

struct image_files {
  matrix covariance;
  matrix weights;
};

// A run must exit with 0 and print nothing. Any output to the transcript counts as a failure.
image_files run_image(const temp_dir& dir, const std::vector<std::string>& names, const square& r) {
  dir.write("DATA.cor", correlation_file(names, r));
  stage_result result = run_stage(dir, compute_image_covariance);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.transcript, "");
  return {matrix::from_file(dir.file("DATA.cov")), matrix::from_file(dir.file("DATA.mod"))};
}

// With r = 0.5, the inverse has diagonal 4/3 and off-diagonal -2/3. The diagonal is then 1 - 3/4 =
// 0.25, the off-diagonal is 0.5 + (-2/3)/(16/9) = 0.125, and the weight is (2/3)/(4/3) = 0.5.
TEST(ImageCovarianceTest, TwoVariablesGiveSquaresAndCubesOfTheirCorrelation) {
  temp_dir dir;
  image_files files = run_image(dir, {"A", "B"}, {{1.0, 0.5}, {0.5, 1.0}});
  EXPECT_NEAR(files.covariance.val(0, 0), 0.25, 1e-12);
  EXPECT_NEAR(files.covariance.val(1, 1), 0.25, 1e-12);
  EXPECT_NEAR(files.covariance.val(0, 1), 0.125, 1e-12);
  EXPECT_NEAR(files.covariance.val(1, 0), 0.125, 1e-12);
  EXPECT_NEAR(files.weights.val(0, 0), 0.0, 1e-12);
  EXPECT_NEAR(files.weights.val(1, 1), 0.0, 1e-12);
  EXPECT_NEAR(files.weights.val(0, 1), 0.5, 1e-12);
  EXPECT_NEAR(files.weights.val(1, 0), 0.5, 1e-12);
  // The covariance file has the same header and CRLF layout as the correlation file it was built
  // from.
  EXPECT_EQ(dir.read("DATA.cov").substr(0, 14), "2 2 \r\nA B \r\nA ");
  EXPECT_EQ(files.covariance.getrowlab(1), "B");
  EXPECT_EQ(files.weights.getrowlab(0), "A");
  EXPECT_EQ(files.weights.getrowlab(1), "B");
  // Weight columns get the labels c1, c2, ... rather than the names of the variables.
  EXPECT_EQ(files.weights.getcollab(0), "c1");
  EXPECT_EQ(files.weights.getcollab(1), "c2");
}

// The inverse of the identity is the identity, so every formula in the next test gives exactly 0.
TEST(ImageCovarianceTest, UncorrelatedVariablesHaveNoImage) {
  temp_dir dir;
  const square identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  image_files files = run_image(dir, {"X", "Y", "Z"}, identity);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(files.covariance.val(i, j), 0.0);
      EXPECT_EQ(files.weights.val(i, j), 0.0);
    }
  }
}

TEST(ImageCovarianceTest, EntriesMatchTheFormulasOfTheInverse) {
  temp_dir dir;
  const square r = {{1.0, 0.5, 0.3, -0.2}, {0.5, 1.0, 0.4, 0.1}, {0.3, 0.4, 1.0, 0.25}, {-0.2, 0.1, 0.25, 1.0}};
  image_files files = run_image(dir, {"a", "b", "c", "d"}, r);
  const square ri = invert(r);
  for (std::size_t i = 0; i < 4; ++i) {
    const int row = static_cast<int>(i);
    EXPECT_EQ(files.covariance.getrowlab(row), files.covariance.getcollab(row));
    // The diagonal is the squared multiple correlation of each variable with the others.
    EXPECT_NEAR(files.covariance.val(row, row), 1.0 - 1.0 / ri[i][i], 2e-6);
    EXPECT_NEAR(files.weights.val(row, row), 0.0, 1e-12);
    for (std::size_t j = 0; j < 4; ++j) {
      if (i == j) continue;
      const int col = static_cast<int>(j);
      EXPECT_NEAR(files.covariance.val(row, col), r[i][j] + ri[i][j] / (ri[i][i] * ri[j][j]), 2e-6);
      // The weights are the regression coefficients of each variable on the others. They are taken
      // from column j of the inverse.
      EXPECT_NEAR(files.weights.val(row, col), -ri[i][j] / ri[j][j], 2e-6);
    }
  }
}

// Columns A and B are equal, so their correlation is 1 and the matrix is singular. DATA.cor is
// written before the inversion fails, and neither output file is written.
TEST(ImageCovarianceTest, IdenticalVariablesStopInTheInversionAfterTheCorrelations) {
  temp_dir dir;
  dir.write("DATA.dat", "3 3\nA B C\nx 1 1 5\ny 2 2 3\nz 4 4 4\n");
  stage_result result = run_stage(dir, build_association_matrices, 'I');
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.transcript,
            "Note: The raw data file has 3 subjects and 3 variables.\n"
            "Correlation matrix created.\n"
            "Matrix: SINGULAR MATRIX \n");
  EXPECT_TRUE(dir.exists("DATA.cor"));
  EXPECT_FALSE(dir.exists("DATA.cov"));
  EXPECT_FALSE(dir.exists("DATA.mod"));
}

}  // namespace
}  // namespace tarvona::testing
