// Scoring weights of the three analysis types against independent products.
#include "scoring/scoring_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/run_settings.h"
#include "support/stage_fixture.h"

namespace tarvona {
namespace {

using testing::stage_fixture;
using rows = std::vector<std::vector<double>>;

// Row labels for the unrotated loadings and for both sides of the correlation matrix; the weight
// files are expected to carry them back as row labels.
const std::vector<std::string> variables = {"X1", "X2", "X3", "X4"};
const std::vector<std::string> factors = {"Factor1", "Factor2"};

// A symmetric 4x4 matrix with a unit diagonal, written as T.cor only for the regression-weight
// tests.
const rows correlations = {
    {1.0, 0.5, 0.3, 0.2}, {0.5, 1.0, 0.4, 0.1}, {0.3, 0.4, 1.0, 0.6}, {0.2, 0.1, 0.6, 1.0}};
// Unrotated loadings A are four variables by two factors. The rotated loadings B below have the
// same shape but are stored under other labels, so the label checks show which input file each
// output label came from.
const rows loadings = {{0.7, 0.3}, {0.6, -0.4}, {0.5, 0.5}, {0.4, 0.6}};
const rows rotated_loadings = {{0.75, 0.1}, {0.5, -0.55}, {0.3, 0.65}, {0.2, 0.7}};

// Plain product of two matrices read from files, summed in any order.
std::vector<std::vector<double>> times(const matrix& a, const matrix& b) {
  // The result is a.nrows() by b.ncols(), filled with zeros. The inner loop runs over a.ncols(),
  // so callers must pass an `a` whose column count equals b's row count.
  std::vector<std::vector<double>> result(static_cast<std::size_t>(a.nrows()),
                                          std::vector<double>(static_cast<std::size_t>(b.ncols()), 0.0));
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < b.ncols(); ++j) {
      for (int k = 0; k < a.ncols(); ++k) result[i][j] += a.val(i, k) * b.val(k, j);
    }
  }
  return result;
}

void expect_labels(const matrix& m, const std::vector<std::string>& row_labels,
                   const std::vector<std::string>& column_labels) {
  // An ASSERT in a void helper returns only from this helper. On a size mismatch the label loops
  // are skipped, but the calling test keeps going.
  ASSERT_EQ(m.nrows(), static_cast<int>(row_labels.size()));
  ASSERT_EQ(m.ncols(), static_cast<int>(column_labels.size()));
  for (int i = 0; i < m.nrows(); ++i) EXPECT_EQ(m.getrowlab(i), row_labels[static_cast<std::size_t>(i)]);
  for (int j = 0; j < m.ncols(); ++j) EXPECT_EQ(m.getcollab(j), column_labels[static_cast<std::size_t>(j)]);
}

class weights_test : public stage_fixture {
 protected:
  // Writes the loadings, eigenvalues and settings that all three stages share. Tests that need
  // .cor or .mod write those files afterwards.
  void write_solution() {
    write_result("uev", loadings, variables, factors);
    write_result("rev", rotated_loadings, {"R1", "R2", "R3", "R4"}, {"Rot1", "Rot2"});
    // Only the first m entries of .uel count; the zero after them is never used.
    write_result("uel", {{2.0, 0.8, 0.0}}, {}, {"Factor1", "Factor2", "Factor3"});
    settings().rotate = true;
    // This matches the two loading columns, so two eigenvalues are used.
    settings().max_factors = 2;
  }
};

// Regression weights solve R W = A: R times the weights gives back the loadings.
TEST_F(weights_test, IteratedFactorsUseTheInverseCorrelations) {
  write_solution();
  write_result("cor", correlations, variables, variables);
  // The tests treat 0 from run_stage as success and 1 as a fatal stop.
  ASSERT_EQ(run_stage(weights_f), 0);
  matrix r = read_result("cor");
  matrix unrotated = read_result("uwt");
  matrix rotated = read_result("rwt");
  expect_labels(unrotated, variables, factors);
  // Here the rotated weights keep the .rev labels R1..R4. In the component test below, the rows
  // take the variable labels instead.
  expect_labels(rotated, {"R1", "R2", "R3", "R4"}, {"Rot1", "Rot2"});
  // R times W should give back A within 2e-5, and the same check is made for the rotated pair.
  auto back = times(r, unrotated);
  auto rotated_back = times(r, rotated);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(back[i][j], loadings[i][j], 2e-5);
      EXPECT_NEAR(rotated_back[i][j], rotated_loadings[i][j], 2e-5);
    }
  }
  EXPECT_EQ(console_text, "");
}

TEST_F(weights_test, PrincipalComponentsDivideByTheEigenvalues) {
  write_solution();
  ASSERT_EQ(run_stage(weights_p), 0);
  matrix a = read_result("uev");
  matrix b = read_result("rev");
  matrix unrotated = read_result("uwt");
  matrix rotated = read_result("rwt");
  expect_labels(unrotated, variables, factors);
  expect_labels(rotated, variables, {"Rot1", "Rot2"});
  // These are the first two .uel entries. For example, X1's Factor1 weight is 0.7/2.0 = 0.35, and
  // X2's Factor2 weight is -0.4/0.8 = -0.5.
  const double lambda[] = {2.0, 0.8};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(unrotated.val(i, j), a.val(i, j) / lambda[j], 1e-6);
  }
  // A L^-2 A' B, formed element by element.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      double expected = 0.0;
      for (int k = 0; k < 4; ++k) {
        // `middle` is entry (i,k) of the central product. For i = k = 0 it is 0.49/4 + 0.09/0.64 =
        // 0.263125.
        double middle = 0.0;
        for (int f = 0; f < 2; ++f) middle += a.val(i, f) * a.val(k, f) / (lambda[f] * lambda[f]);
        expected += middle * b.val(k, j);
      }
      EXPECT_NEAR(rotated.val(i, j), expected, 1e-5);
    }
  }
}

// With loadings from a real decomposition (unit eigenvectors times the
// root of their eigenvalue) each weight column has sum of squares 1/lambda.
TEST_F(weights_test, ComponentWeightColumnsHaveSumOfSquaresOneOverLambda) {
  // Unit eigenvectors (0.5, 0.5, 0.5, 0.5) and (0.5, 0.5, -0.5, -0.5) times
  // the roots 1.5 and 0.8 of their eigenvalues.
  const double lambda[] = {2.25, 0.64};
  // Each column's sum of squares equals its eigenvalue: 4 × 0.75² = 2.25 and 4 × 0.4² = 0.64. The
  // weights 0.75/2.25 = 1/3 then square-sum to 4/9 = 1/2.25.
  const rows eigen_loadings = {{0.75, 0.4}, {0.75, 0.4}, {0.75, -0.4}, {0.75, -0.4}};
  write_result("uev", eigen_loadings, variables, factors);
  // write_solution is not called, so no .rev exists and rotate keeps the fixture's setting. The
  // test expects no rotated weights file.
  write_result("uel", {{lambda[0], lambda[1]}}, {}, factors);
  ASSERT_EQ(run_stage(weights_p), 0);
  matrix w = read_result("uwt");
  for (int j = 0; j < 2; ++j) {
    double squares = 0.0;
    for (int i = 0; i < 4; ++i) squares += w.val(i, j) * w.val(i, j);
    EXPECT_NEAR(squares, 1.0 / lambda[j], 1e-5);
  }
  EXPECT_FALSE(dir.exists("T.rwt"));
}

TEST_F(weights_test, ImageFactoringPassesTheLoadingsThroughTheImageWeights) {
  write_solution();
  // These labels differ from the variable names, which shows that weight rows take the .mod row
  // labels.
  const std::vector<std::string> image_labels = {"M1", "M2", "M3", "M4"};
  write_result("mod",
               {{0.9, 0.1, 0.0, 0.2}, {0.1, 0.8, 0.3, 0.0}, {0.0, 0.3, 0.7, 0.1}, {0.2, 0.0, 0.1, 0.6}},
               image_labels, variables);
  ASSERT_EQ(run_stage(weights_i), 0);
  matrix m = read_result("mod");
  matrix a = read_result("uev");
  matrix b = read_result("rev");
  matrix unrotated = read_result("uwt");
  matrix rotated = read_result("rwt");
  expect_labels(unrotated, image_labels, factors);
  expect_labels(rotated, image_labels, {"Rot1", "Rot2"});
  const double lambda[] = {2.0, 0.8};
  // ma is M times A. Unrotated weights are (MA)_ij divided by lambda_j, and the rotated formula
  // uses MA in place of the leading A.
  auto ma = times(m, a);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(unrotated.val(i, j), ma[i][j] / lambda[j], 1e-6);
      double expected = 0.0;
      for (int k = 0; k < 4; ++k) {
        double middle = 0.0;
        for (int f = 0; f < 2; ++f) middle += ma[i][f] * a.val(k, f) / (lambda[f] * lambda[f]);
        expected += middle * b.val(k, j);
      }
      EXPECT_NEAR(rotated.val(i, j), expected, 1e-5);
    }
  }
}

TEST_F(weights_test, WithoutRotationAnOldRotatedWeightsFileStays) {
  write_solution();
  // The .rev file is still present, yet the stage must leave an existing T.rwt byte for byte as it
  // was.
  settings().rotate = false;
  dir.write("T.rwt", "old");
  ASSERT_EQ(run_stage(weights_p), 0);
  EXPECT_TRUE(dir.exists("T.uwt"));
  EXPECT_EQ(dir.read("T.rwt"), "old");
}

// A retained eigenvalue of 0 (only -N lets one through) would make infinite
// weights that turn every other factor's weights into NaN: refused.
TEST_F(weights_test, AZeroEigenvalueIsRefusedBeforeAnyWeightsAreWritten) {
  write_solution();
  // The .mod file is written so weights_i has its input; both stages then meet the zero second
  // eigenvalue.
  write_result("mod", correlations, variables, variables);
  write_result("uel", {{2.0, 0.0}}, {}, factors);
  // Each stage runs against the same files. The missing T.uwt after each run shows that neither
  // stage wrote anything before refusing.
  for (auto stage : {weights_p, weights_i}) {
    console_text.clear();
    EXPECT_EQ(run_stage(stage), 1);
    EXPECT_EQ(console_text, "\n<<**** FATAL ERROR ****>>\nSCORE: ZERO EIGENVALUE FACTOR2\n");
    EXPECT_FALSE(dir.exists("T.uwt"));
  }
}

TEST_F(weights_test, ASingularCorrelationMatrixEndsWithTheMatrixError) {
  write_solution();
  // Rows one and two are identical, so the matrix has no inverse. The message carries no FATAL
  // ERROR banner.
  write_result("cor", {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, variables, variables);
  EXPECT_EQ(run_stage(weights_f), 1);
  EXPECT_EQ(console_text, "Matrix: SINGULAR MATRIX \n");
  EXPECT_FALSE(dir.exists("T.uwt"));
}

}  // namespace
}  // namespace tarvona
