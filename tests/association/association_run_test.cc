// The association stage inside real runs of the tarvona binary: its lines in
// the analysis log, its result files, and how a fatal condition ends the run.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace tarvona::testing {
namespace {

const char* const example_data = "4 3\r\nA B C\r\nw 1 2 5\r\nx 3 5 1\r\ny 2 2 2\r\nz 6 1 0\r\n";

/// The masked transcript from "Analysis began" up to, not including, `end`;
/// to the end of the transcript when `end` is empty.
std::string log_until(const std::string& transcript, const std::string& end = "") {
  const std::string masked = mask_times(transcript);
  const std::size_t begin = masked.find("Analysis began ");
  const std::size_t stop = end.empty() ? std::string::npos : masked.find(end, begin);
  return begin == std::string::npos ? masked : masked.substr(begin, stop - begin);
}

TEST(AssociationRunTest, ImageRunLogsBothMatricesAndWritesTheFiveFiles) {
  temp_dir dir;
  dir.write("EX.dat", example_data);
  run_result run = run_tarvona_binary(dir, {"EX", "-TI"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(log_until(run.output, "Factor extraction complete."),
            "Analysis began <time>\n"
            "Note: The raw data file has 4 subjects and 3 variables.\n"
            "Correlation matrix created.\n"
            "Image covariance matrix created.\n");
  EXPECT_EQ(dir.read("EX.mns"), "1 3 \r\nA B C \r\nr1 3 2.5 2 \r\n");
  EXPECT_EQ(dir.read("EX.sig"), "1 3 \r\nA B C \r\nr1 1.87083 1.5 1.87083 \r\n");
  EXPECT_EQ(dir.read("EX.cor"),
            "3 3 \r\nA B C \r\n"
            "A 1 -0.267261 -0.857143 \r\n"
            "B -0.267261 1 -0.0890871 \r\n"
            "C -0.857143 -0.0890871 1 \r\n");
  EXPECT_EQ(dir.read("EX.cov").substr(0, 20), "3 3 \r\nA B C \r\nA 0.85");
  EXPECT_EQ(dir.read("EX.mod").substr(0, 19), "3 3 \r\nc1 c2 c3 \r\nA ");
}

TEST(AssociationRunTest, MeansAreWrittenAndReportedAsTheExactMeansRound) {
  // A: 4 decimals whose exact mean lies just above 1.234575, where a running
  // mean gives 1.23457. B: integers with mean exactly 0, where a running mean
  // gives -2.22045e-16, reported as -0.00000.
  temp_dir dir;
  dir.write("EX.dat",
            "8 2\nA B\n"
            "o1 -0.6395 7\no2 -2.0935 8\no3 2.8763 2\no4 2.6472 -1\n"
            "o5 -0.5242 -4\no6 -0.5310 -6\no7 0.0173 -1\no8 8.1240 -5\n");
  run_result run = run_tarvona_binary(dir, {"EX"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(dir.read("EX.mns"), "1 2 \r\nA B \r\nr1 1.23458 0 \r\n");
  EXPECT_NE(run.output.find("Variable Means\n\n         A          B \n\n   1.23458    0.00000 \n"),
            std::string::npos)
      << run.output;
}

TEST(AssociationRunTest, PrincipalComponentsRunMakesNoImageMatrices) {
  temp_dir dir;
  dir.write("EX.dat", example_data);
  run_result run = run_tarvona_binary(dir, {"EX"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(log_until(run.output, "Factor extraction complete."),
            "Analysis began <time>\n"
            "Note: The raw data file has 4 subjects and 3 variables.\n"
            "Correlation matrix created.\n");
  EXPECT_FALSE(dir.exists("EX.cov"));
  EXPECT_FALSE(dir.exists("EX.mod"));
}

TEST(AssociationRunTest, ConstantVariableEndsTheRunAfterTheNote) {
  temp_dir dir;
  dir.write("EX.dat", "3 2\nA Flat\nx 1 4\ny 2 4\nz 3 4\n");
  run_result run = run_tarvona_binary(dir, {"EX"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(log_until(run.output),
            "Analysis began <time>\n"
            "Note: The raw data file has 3 subjects and 2 variables.\n"
            "\n<<**** FATAL ERROR ****>>\n"
            "CORRELATION: A VARIABLE HAS A VARIANCE OF 0, VARIABLE  FLAT\n");
  EXPECT_FALSE(dir.exists("EX.cor"));
}

TEST(AssociationRunTest, QTypeNoteCountsTheTransposedData) {
  temp_dir dir;
  dir.write("EX.dat", "3 4\nA B C D\nx 1 2 3 5\ny 2 1 4 4\nz 7 3 1 2\n");
  run_result run = run_tarvona_binary(dir, {"EX", "-Q"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Note: The raw data file has 4 subjects and 3 variables.\n"), std::string::npos);
  EXPECT_EQ(dir.read("qdata.cor").substr(0, 12), "3 3 \r\nx y z ");
}

}  // namespace
}  // namespace tarvona::testing
