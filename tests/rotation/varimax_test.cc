// The varimax stage through its files: .uev in, .rev, .rvs, .rpt and .rcm out.
#include "rotation/varimax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/run_settings.h"
#include "support/stage_fixture.h"

namespace tarvona {
namespace {

using testing::stage_fixture;

// Three clear groups, tilted so that Factor1 ends with five negative
// loadings and one positive, and Factor2 with six negative ones.
const std::vector<std::vector<double>> tilted_pattern = {{-0.812, 0.312, 0.21},    {-0.774, 0.401, 0.105},
                                                         {-0.655, -0.512, -0.233}, {-0.49, -0.704, -0.118},
                                                         {-0.433, -0.22, 0.701},   {-0.51, -0.101, 0.644}};

class varimax_test : public stage_fixture {
 protected:
  void write_pattern(const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < rows.size(); ++k) labels.push_back(testing::numbered_label("V", k + 1));
    std::vector<std::string> factors;
    for (std::size_t j = 0; j < rows[0].size(); ++j)
      factors.push_back(testing::numbered_label("Factor", j + 1));
    write_result("uev", rows, labels, factors);
    settings().max_factors = static_cast<int>(rows[0].size());
  }
};

// Expected files computed separately with the same operations in the same
// order; the rotation takes three sweeps. Factor2 was all negative and is
// reflected; Factor1 keeps its signs because of V4's 0.0190971.
TEST_F(varimax_test, WritesTheRotatedSolutionFiles) {
  write_pattern(tilted_pattern);
  ASSERT_EQ(run_stage(rotate_varimax), 0);
  EXPECT_EQ(console_text, "Rotation complete.\n");
  EXPECT_EQ(dir.read("T.rev"),
            "6 3 \r\nFactor1 Factor2 Factor3 \r\n"
            "V1 -0.829855 0.133838 0.306946 \r\n"
            "V2 -0.856176 0.0810896 0.176888 \r\n"
            "V3 -0.231944 0.829173 0.0642844 \r\n"
            "V4 0.0190971 0.846122 0.182628 \r\n"
            "V5 -0.190445 0.164462 0.814845 \r\n"
            "V6 -0.325169 0.135243 0.749007 \r\n");
  EXPECT_EQ(dir.read("T.rpt"), "1 3 \r\nFactor1 Factor2 Factor3 \r\nr1 26.9644 24.5546 23.1329 \r\n");
  EXPECT_EQ(dir.read("T.rcm"),
            "1 6 \r\nV1 V2 V3 V4 V5 V6 \r\nr1 80.0788 77.0902 74.5458 74.964 72.729 68.5037 \r\n");
  // Grouped by the largest absolute loading; V1 (-0.83) stands before V2
  // (-0.86) because rows follow their signed loading; first rows marked.
  EXPECT_EQ(dir.read("T.rvs"),
            "6 3 \r\nFactor1 Factor2 Factor3 \r\n"
            "\xD6"
            "1 -0.829855 0.133838 0.306946 \r\n"
            "V2 -0.856176 0.0810896 0.176888 \r\n"
            "\xD6"
            "4 0.0190971 0.846122 0.182628 \r\n"
            "V3 -0.231944 0.829173 0.0642844 \r\n"
            "\xD6"
            "5 -0.190445 0.164462 0.814845 \r\n"
            "V6 -0.325169 0.135243 0.749007 \r\n");
}

TEST_F(varimax_test, NegatingAnInputFactorGivesTheSameReflectedResult) {
  write_pattern(tilted_pattern);
  ASSERT_EQ(run_stage(varimax), 0);
  std::string first = dir.read("T.rev");
  std::vector<std::vector<double>> negated = tilted_pattern;
  for (auto& row : negated) row[1] = -row[1];
  write_pattern(negated);
  ASSERT_EQ(run_stage(varimax), 0);
  // Now Factor2 comes out of the sweeps all positive and is not reflected.
  EXPECT_EQ(dir.read("T.rev"), first);
}

// The varimax criterion of row-normalised loadings, one factor per column.
double normalised_criterion(const matrix& pattern) {
  int n = pattern.nrows();
  double total = 0.0;
  for (int j = 0; j < pattern.ncols(); ++j) {
    double squares = 0.0, fourth = 0.0;
    for (int k = 0; k < n; ++k) {
      double length = 0.0;
      for (int l = 0; l < pattern.ncols(); ++l) length += pattern.val(k, l) * pattern.val(k, l);
      double a2 = pattern.val(k, j) * pattern.val(k, j) / length;
      squares += a2;
      fourth += a2 * a2;
    }
    total += n * fourth - squares * squares;
  }
  return total;
}

matrix turned(matrix pattern, int p, int q, double angle) {
  for (int k = 0; k < pattern.nrows(); ++k) {
    double x = pattern.val(k, p), y = pattern.val(k, q);
    pattern.val(k, p) = x * std::cos(angle) + y * std::sin(angle);
    pattern.val(k, q) = y * std::cos(angle) - x * std::sin(angle);
  }
  return pattern;
}

const std::vector<std::vector<double>> mixed_pattern = {
    {0.71, 0.32, -0.21, 0.11}, {0.64, 0.41, 0.05, -0.3}, {0.55, -0.52, 0.33, 0.2},   {0.49, -0.6, 0.28, 0.05},
    {0.62, 0.12, 0.6, -0.1},   {0.58, 0.2, -0.55, 0.25}, {0.66, -0.15, -0.4, -0.35}, {0.7, 0.33, 0.12, 0.41},
    {0.45, -0.38, -0.2, 0.5},  {0.52, 0.44, 0.31, -0.2}};

TEST_F(varimax_test, NoFurtherRotationOfAPairBeyondTheThresholdImprovesTheCriterion) {
  write_pattern(mixed_pattern);
  ASSERT_EQ(run_stage(varimax), 0);
  matrix rotated = read_result("rev");
  double criterion = normalised_criterion(rotated);
  EXPECT_GT(criterion, normalised_criterion(read_result("uev")));
  // Each pair's best angle is below 0.0175, so any turn of twice that or
  // more moves away from it.
  for (int p = 0; p < 3; ++p) {
    for (int q = p + 1; q < 4; ++q) {
      for (double angle : {0.035, 0.1, 0.3, 0.6, -0.035, -0.1, -0.3, -0.6}) {
        EXPECT_LE(normalised_criterion(turned(rotated, p, q, angle)), criterion + 1e-6)
            << "pair " << p << "," << q << " angle " << angle;
      }
    }
  }
}

TEST_F(varimax_test, CommunalitiesAndVariancesFollowTheUnrotatedPattern) {
  write_pattern(mixed_pattern);
  ASSERT_EQ(run_stage(varimax), 0);
  matrix unrotated = read_result("uev");
  matrix communalities = read_result("rcm");
  matrix percentages = read_result("rpt");
  int n = unrotated.nrows();
  ASSERT_EQ(communalities.ncols(), n);
  ASSERT_EQ(percentages.ncols(), 4);
  EXPECT_EQ(communalities.getrowlab(0), "r1");
  EXPECT_EQ(communalities.getcollab(3), "V4");
  EXPECT_EQ(percentages.getcollab(3), "Factor4");
  double communality_sum = 0.0;
  for (int k = 0; k < n; ++k) {
    double squares = 0.0;
    for (int j = 0; j < 4; ++j) squares += unrotated.val(k, j) * unrotated.val(k, j);
    EXPECT_NEAR(communalities.val(0, k), 100.0 * squares, 1e-4);
    communality_sum += communalities.val(0, k);
  }
  double percentage_sum = 0.0;
  for (int j = 0; j < 4; ++j) percentage_sum += percentages.val(0, j);
  EXPECT_NEAR(percentage_sum, communality_sum / n, 1e-3);
}

TEST_F(varimax_test, SimpleStructureIsWrittenBackUnchanged) {
  const std::vector<std::vector<double>> simple = {{0.9, 0.0}, {0.8, 0.1}, {0.1, 0.7}, {0.0, 0.6}};
  write_pattern(simple);
  ASSERT_EQ(run_stage(varimax), 0);
  EXPECT_EQ(dir.read("T.rev"), dir.read("T.uev"));
}

// A variable without loadings has no direction; it keeps zero loadings and
// the other variables are still rotated, with no NaN anywhere.
TEST_F(varimax_test, AVariableWithoutLoadingsStaysZero) {
  std::vector<std::vector<double>> with_zero = tilted_pattern;
  with_zero.push_back({0.0, 0.0, 0.0});
  write_pattern(with_zero);
  ASSERT_EQ(run_stage(varimax), 0);
  for (const char* extension : {"rev", "rvs", "rpt", "rcm"}) {
    EXPECT_EQ(dir.read(std::string("T.") + extension).find("nan"), std::string::npos) << extension;
  }
  matrix rotated = read_result("rev");
  for (int j = 0; j < 3; ++j) EXPECT_EQ(rotated.val(6, j), 0.0);
  EXPECT_EQ(read_result("rcm").val(0, 6), 0.0);
  EXPECT_NE(dir.read("T.rev"), dir.read("T.uev"));
}

TEST_F(varimax_test, AMissingPatternEndsWithTheMatrixFileError) {
  EXPECT_EQ(run_stage(rotate_varimax), 1);
  EXPECT_EQ(console_text, "Matrix: CANNOT OPEN MATRIX FILE T.UEV\n");
  EXPECT_FALSE(dir.exists("T.rev"));
}

// The 24-cell turned by exact decimal rotations has a flat criterion, so
// its pair angles are rounding noise; with a small cap the stage warns,
// keeps the loadings it has and still writes every file.
TEST_F(varimax_test, TheSweepCapWarnsAndFinishesTheStage) {
  std::vector<std::vector<double>> cell;
  for (int axis = 0; axis < 4; ++axis) {
    for (double sign : {1.0, -1.0}) {
      std::vector<double> row(4, 0.0);
      row[static_cast<std::size_t>(axis)] = sign;
      cell.push_back(row);
    }
  }
  for (int bits = 0; bits < 16; ++bits) {
    std::vector<double> row(4);
    for (int j = 0; j < 4; ++j) row[static_cast<std::size_t>(j)] = (bits >> j & 1) ? -0.5 : 0.5;
    cell.push_back(row);
  }
  for (auto& v : cell) {
    v = {v[0] * 0.6 - v[1] * 0.8, v[0] * 0.8 + v[1] * 0.6, v[2] * 0.28 - v[3] * 0.96,
         v[2] * 0.96 + v[3] * 0.28};
  }
  write_pattern(cell);
  ASSERT_EQ(run_stage([] { varimax_with_limit(5); }), 0);
  EXPECT_EQ(console_text, "Warning: varimax stopped after 5 sweeps without settling.\n");
  for (const char* extension : {"rev", "rvs", "rpt", "rcm"}) {
    EXPECT_TRUE(dir.exists(std::string("T.") + extension)) << extension;
  }
}

}  // namespace
}  // namespace tarvona
