// Runs of the real binary with scoring (-S) and with auto classification
// (-A): the log, the weights and scores as the chain of files leaves them,
// the membership file and the report's sections.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "matrix/matrix.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

std::string analysis_log(const std::string& transcript) {
  std::string masked = mask_times(transcript);
  std::size_t begin = masked.find("Analysis Log\n");
  std::size_t end = masked.find(" seconds\n", begin);
  if (begin == std::string::npos || end == std::string::npos) return masked;
  return masked.substr(begin, end + 9 - begin);
}

matrix read_matrix(const temp_dir& dir, const std::string& name) { return matrix::from_file(dir.file(name)); }

// Row i of a times b, summed in any order.
double product(const matrix& a, int i, const matrix& b, int j) {
  double sum = 0.0;
  for (int k = 0; k < a.ncols(); ++k) sum += a.val(i, k) * b.val(k, j);
  return sum;
}

class scoring_run_test : public ::testing::Test {
 protected:
  run_result run(const std::vector<std::string>& args) {
    dir.copy_fixture("scoring_skills.dat", "SKILLS.dat");
    return run_tarvona_binary(dir, args);
  }
  temp_dir dir;
};

// Principal component scores standardise the components: with weights
// A/lambda every unrotated score column has mean 0 and variance 1 (divisor
// N) and the columns are uncorrelated; the rotated scores are an orthogonal
// turn of them and keep both properties.
TEST_F(scoring_run_test, ComponentScoresAreStandardisedAndUncorrelated) {
  run_result result = run({"skills", "-S", "-PS"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(analysis_log(result.output),
            "Analysis Log\n"
            "------------\n"
            "Analysis began <time>\n"
            "Note: The raw data file has 20 subjects and 6 variables.\n"
            "Correlation matrix created.\n"
            "Factor extraction complete.\n"
            "Note: Trace = 6 with 87% of the total trace extracted by 2 factors.\n"
            "Rotation complete.\n"
            "Unrotated factor scores calculated.\n"
            "Rotated factor scores calculated.\n"
            "Analysis ended <time>\n"
            "Elapsed time N.00 seconds\n");
  for (const char* name : {"SKILLS.usc", "SKILLS.rsc"}) {
    SCOPED_TRACE(name);
    matrix scores = read_matrix(dir, name);
    ASSERT_EQ(scores.nrows(), 20);
    ASSERT_EQ(scores.ncols(), 2);
    EXPECT_EQ(scores.getrowlab(0), "S01");
    EXPECT_EQ(scores.getcollab(1), "Factor2");
    double sum[2] = {0, 0}, square[2] = {0, 0}, cross = 0;
    for (int t = 0; t < 20; ++t) {
      for (int j = 0; j < 2; ++j) {
        sum[j] += scores.val(t, j);
        square[j] += scores.val(t, j) * scores.val(t, j);
      }
      cross += scores.val(t, 0) * scores.val(t, 1);
    }
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(sum[j] / 20, 0.0, 1e-4);
      EXPECT_NEAR(square[j] / 20, 1.0, 1e-4);
    }
    EXPECT_NEAR(cross / 20, 0.0, 1e-4);
  }
  // The first line of a score file has no blank after the factor count.
  EXPECT_EQ(dir.read("SKILLS.usc").substr(0, 6), "20 2\r\n");
  std::size_t sections[] = {
      result.output.find("Unrotated Scoring Weights"), result.output.find("Rotated Scoring Weights"),
      result.output.find("Unrotated Factor Scores"), result.output.find("Rotated Factor Scores")};
  EXPECT_NE(sections[0], std::string::npos);
  for (int i = 1; i < 4; ++i) EXPECT_LT(sections[i - 1], sections[i]);
}

// Regression weights: the correlation matrix times the weights gives back
// the loadings, unrotated and rotated.
TEST_F(scoring_run_test, IteratedFactorsScoreWithRegressionWeights) {
  run_result result = run({"skills", "-S", "-TF"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Rotated factor scores calculated.\n"), std::string::npos);
  matrix correlations = read_matrix(dir, "SKILLS.cor");
  const std::vector<std::pair<std::string, std::string>> pairs = {{"SKILLS.uev", "SKILLS.uwt"},
                                                                  {"SKILLS.rev", "SKILLS.rwt"}};
  for (const auto& [loadings_name, weights_name] : pairs) {
    SCOPED_TRACE(weights_name);
    matrix loadings = read_matrix(dir, loadings_name);
    matrix weights = read_matrix(dir, weights_name);
    ASSERT_EQ(weights.nrows(), 6);
    ASSERT_EQ(weights.ncols(), loadings.ncols());
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < loadings.ncols(); ++j) {
        EXPECT_NEAR(product(correlations, i, weights, j), loadings.val(i, j), 1e-4);
      }
    }
  }
}

TEST_F(scoring_run_test, ImageWeightsPassTheLoadingsThroughTheImageWeightMatrix) {
  run_result result = run({"skills", "-S", "-TI"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  matrix image_weights = read_matrix(dir, "SKILLS.mod");
  matrix loadings = read_matrix(dir, "SKILLS.uev");
  matrix eigenvalues = read_matrix(dir, "SKILLS.uel");
  matrix weights = read_matrix(dir, "SKILLS.uwt");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(weights.getrowlab(i), loadings.getrowlab(i));
    for (int j = 0; j < loadings.ncols(); ++j) {
      double expected = product(image_weights, i, loadings, j) / eigenvalues.val(0, j);
      EXPECT_NEAR(weights.val(i, j), expected, 1e-5 + 1e-5 * std::abs(expected));
    }
  }
  EXPECT_TRUE(dir.exists("SKILLS.rsc"));
}

TEST_F(scoring_run_test, OneFactorScoresOnlyTheUnrotatedSolution) {
  run_result result = run({"skills", "-S", "-N1"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  std::string log = analysis_log(result.output);
  EXPECT_NE(log.find("Warning: cannot rotate one factor --  rotation disabled.\n"
                     "Unrotated factor scores calculated.\n"
                     "Analysis ended <time>\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(read_matrix(dir, "SKILLS.usc").ncols(), 1);
  for (const char* name : {"SKILLS.rev", "SKILLS.rwt", "SKILLS.rsc"}) EXPECT_FALSE(dir.exists(name)) << name;
  EXPECT_NE(result.output.find("Unrotated Scoring Weights"), std::string::npos);
  EXPECT_EQ(result.output.find("Rotated Scoring Weights"), std::string::npos);
}

// Six people rated on twelve items: ANN, BEN and CAL share one profile, DOT
// and EVE another, and FAY has the reverse of theirs.
class classification_run_test : public ::testing::Test {
 protected:
  run_result run(const std::vector<std::string>& args) {
    dir.copy_fixture("scoring_profiles.dat", "PROFILES.dat");
    original = dir.read("PROFILES.dat");
    return run_tarvona_binary(dir, args);
  }
  temp_dir dir;
  std::string original;
};

// Unrotated, DOT and EVE load negatively on the first factor with four
// positive members, so their signs stay. Rotated, DOT and EVE are negative
// and FAY positive on the second factor: that class is turned around.
const std::string both_columns =
    "6 2 \r\nURClass RClass \r\n"
    "ANN 1 1 \r\nBEN 1 1 \r\nCAL 1 1 \r\nDOT -1 2 \r\nEVE -1 2 \r\nFAY 1 -2 \r\n";

TEST_F(classification_run_test, ClassifiesTheObservationsOfTheTransposedData) {
  run_result result = run({"profiles", "-A"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Q-type factoring       \n"
                               "Data File              PROFILES\n"
                               "Auto Classification    Yes, min loading 0.5\n"
                               "Membership output to   membership.dat\n"),
            std::string::npos);
  // Classification prints nothing; the log goes straight on to the end.
  EXPECT_EQ(analysis_log(result.output),
            "Analysis Log\n"
            "------------\n"
            "Analysis began <time>\n"
            "Note: The raw data file has 12 subjects and 6 variables.\n"
            "Correlation matrix created.\n"
            "Factor extraction complete.\n"
            "Note: Trace = 6 with 96% of the total trace extracted by 2 factors.\n"
            "Rotation complete.\n"
            "Analysis ended <time>\n"
            "Elapsed time N.00 seconds\n");
  EXPECT_EQ(dir.read("membership.dat"), both_columns);
  EXPECT_EQ(dir.read("qdata.dat").substr(0, 8), "12 6 \r\nA");
  EXPECT_EQ(dir.read("PROFILES.dat"), original);
  EXPECT_NE(result.output.find("Classification Results\n"
                               "\n"
                               "              URClass     RClass \n"
                               "\n"
                               "ANN           1.00000    1.00000 \n"
                               "BEN           1.00000    1.00000 \n"
                               "CAL           1.00000    1.00000 \n"
                               "DOT          -1.00000    2.00000 \n"
                               "EVE          -1.00000    2.00000 \n"
                               "FAY           1.00000   -2.00000 \n"),
            std::string::npos)
      << result.output;
}

TEST_F(classification_run_test, QTypeWithoutClassificationWritesNoMembershipFile) {
  run_result result = run({"profiles", "-Q"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Auto Classification    No\n"), std::string::npos);
  EXPECT_TRUE(dir.exists("qdata.uev"));
  EXPECT_FALSE(dir.exists("qdata.rev"));
  EXPECT_FALSE(dir.exists("membership.dat"));
  EXPECT_EQ(result.output.find("Classification Results"), std::string::npos);
}

TEST_F(classification_run_test, MinimumLoadingFromTheOption) {
  struct option_case {
    const char* option;
    const char* shown;
    std::string membership;
  };
  // -A.65 does not begin with a digit and keeps 0.5. With 0.65 FAY's 0.661
  // still counts and the secondary 0.45 lets DOT and EVE through as before.
  // With 0.98 only BEN's rotated loading of 0.989 is high enough.
  const std::vector<option_case> cases = {
      {"-A.65", "Yes, min loading 0.5\n", both_columns},
      {"-A0.65", "Yes, min loading 0.65\n", both_columns},
      {"-A0.98", "Yes, min loading 0.98\n",
       "6 2 \r\nURClass RClass \r\nANN 0 0 \r\nBEN 0 1 \r\nCAL 0 0 \r\nDOT 0 0 \r\nEVE 0 0 \r\nFAY 0 0 \r\n"},
  };
  for (const option_case& test : cases) {
    SCOPED_TRACE(test.option);
    run_result result = run({"profiles", test.option});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find(std::string("Auto Classification    ") + test.shown), std::string::npos);
    EXPECT_EQ(dir.read("membership.dat"), test.membership);
  }
}

TEST_F(classification_run_test, TheMembershipFileIsNamedByTheOOption) {
  run_result result = run({"profiles", "-A", "-Ogroups.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Membership output to   GROUPS\n"), std::string::npos);
  EXPECT_EQ(dir.read("GROUPS"), both_columns);
  EXPECT_FALSE(dir.exists("membership.dat"));
}

TEST_F(classification_run_test, ABareOOptionEndsWithTheWritersOpenError) {
  run_result result = run({"profiles", "-A", "-O"});
  EXPECT_EQ(result.exit_code, 1);
  std::string masked = mask_times(result.output);
  const std::string ending = "Rotation complete.\nMatrix: CANNOT OPEN OUTPUT MATRIX FILE \n";
  ASSERT_GE(masked.size(), ending.size());
  EXPECT_EQ(masked.substr(masked.size() - ending.size()), ending);
}

TEST_F(classification_run_test, OneFactorClassifiesTheUnrotatedSolutionOnly) {
  run_result result = run({"profiles", "-A", "-N1"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Warning: cannot rotate one factor --  rotation disabled.\n"
                               "Analysis ended "),
            std::string::npos);
  EXPECT_EQ(dir.read("membership.dat"),
            "6 1 \r\nURClass \r\nANN 1 \r\nBEN 1 \r\nCAL 1 \r\nDOT -1 \r\nEVE -1 \r\nFAY 1 \r\n");
  EXPECT_NE(result.output.find("              URClass \n"), std::string::npos);
}

}  // namespace
}  // namespace tarvona::testing
