// Runs of the real binary with rotation: the log, the rotated files as the
// later stages and the report see them, and the one-factor case.
#include <gtest/gtest.h>

#include <string>

#include "matrix/matrix.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// The analysis log with the clock masked, from "Analysis Log" to the elapsed time.
std::string analysis_log(const std::string& transcript) {
  std::string masked = mask_times(transcript);
  std::size_t begin = masked.find("Analysis Log\n");
  std::size_t end = masked.find(" seconds\n", begin);
  if (begin == std::string::npos || end == std::string::npos) return masked;
  return masked.substr(begin, end + 9 - begin);
}

const std::string log_head =
    "Analysis Log\n"
    "------------\n"
    "Analysis began <time>\n"
    "Note: The raw data file has 20 subjects and 6 variables.\n"
    "Correlation matrix created.\n";

TEST(RotationRunTest, RotatesTheRetainedFactorsAndReportsThem) {
  temp_dir dir;
  dir.copy_fixture("scoring_skills.dat", "SKILLS.dat");
  run_result result = run_tarvona_binary(dir, {"skills", "-r"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(analysis_log(result.output),
            log_head +
                "Factor extraction complete.\n"
                "Note: Trace = 6 with 87% of the total trace extracted by 2 factors.\n"
                "Rotation complete.\n"
                "Analysis ended <time>\n"
                "Elapsed time N.00 seconds\n");

  // Reading and writing on Factor1, arithmetic on Factor2, each group in
  // descending order of its loading, the first row of each group marked.
  matrix sorted = matrix::from_file(dir.file("SKILLS.rvs"));
  const char* expected_order[] = {"\xD3PELL", "WRITE", "READ", "\xCDULT", "DIVIDE", "ADD"};
  ASSERT_EQ(sorted.nrows(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sorted.getrowlab(i), expected_order[i]) << i;

  matrix unrotated = matrix::from_file(dir.file("SKILLS.uev"));
  matrix communalities = matrix::from_file(dir.file("SKILLS.rcm"));
  for (int k = 0; k < 6; ++k) {
    double squares = unrotated.val(k, 0) * unrotated.val(k, 0) + unrotated.val(k, 1) * unrotated.val(k, 1);
    EXPECT_NEAR(communalities.val(0, k), 100.0 * squares, 1e-3);
  }
  std::size_t percentages = result.output.find("Rotated Solution: Percentage Communalities");
  std::size_t variance = result.output.find("Rotated Solution: Percentages of Variance Accounted For");
  std::size_t pattern = result.output.find("Rotated Solution: Factor Pattern");
  EXPECT_NE(percentages, std::string::npos);
  EXPECT_LT(percentages, variance);
  EXPECT_LT(variance, pattern);
  EXPECT_EQ(result.output.find("Scoring Weights"), std::string::npos);
}

TEST(RotationRunTest, OneFactorIsNotRotated) {
  temp_dir dir;
  dir.copy_fixture("scoring_skills.dat", "SKILLS.dat");
  run_result result = run_tarvona_binary(dir, {"skills", "-R", "-N1"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(analysis_log(result.output),
            log_head +
                "Factor extraction complete.\n"
                "Note: Trace = 6 with 49% of the total trace extracted by 1 factor.\n"
                "Warning: cannot rotate one factor --  rotation disabled.\n"
                "Analysis ended <time>\n"
                "Elapsed time N.00 seconds\n");
  EXPECT_FALSE(dir.exists("SKILLS.rev"));
  EXPECT_EQ(result.output.find("Rotated Solution"), std::string::npos);
}

}  // namespace
}  // namespace tarvona::testing
