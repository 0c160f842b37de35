/*
 * Runs the correlation stage through run_stage on a DATA.dat written into a fresh temporary
 * directory, then checks the exit code, the transcript and the exact text of DATA.mns, DATA.sig
 * and DATA.cor. Result files end lines with CR LF, follow each token with a space, and begin with
 * their row and column counts and a line of labels; means and deviations form one row labelled r1.
 * Failures must exit with 1, print their fatal lines and leave all three files unwritten, and the
 * token tests pin down how odd input reads by comparing it with plainly written equivalents.
 */
#include "association/correlation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "association/stage_runner.h"
#include "matrix/matrix.h"

namespace tarvona::testing {
namespace {

// The note printed once a two-subject, two-variable header has been read, before any later
// failure.
const std::string two_by_two_note = "Note: The raw data file has 2 subjects and 2 variables.\n";

TEST(CorrelationTest, WorkedExampleWritesMeansDeviationsAndCorrelations) {
  temp_dir dir;
  // Worked: A is 1, 3, mean 2, deviation sqrt((1 + 1) / 2) = 1; B is 2, 5, mean 3.5, deviation
  // 1.5; two rising points give a correlation of 1. The input's CR LF line ends read like any
  // other whitespace.
  dir.write("DATA.dat", "2 2\r\nA B\r\nx 1 2\r\ny 3 5\r\n");
  stage_result result = run_stage(dir, build_association_matrices);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.transcript, two_by_two_note + "Correlation matrix created.\n");
  EXPECT_EQ(dir.read("DATA.mns"), "1 2 \r\nA B \r\nr1 2 3.5 \r\n");
  EXPECT_EQ(dir.read("DATA.sig"), "1 2 \r\nA B \r\nr1 1 1.5 \r\n");
  EXPECT_EQ(dir.read("DATA.cor"), "2 2 \r\nA B \r\nA 1 1 \r\nB 1 1 \r\n");
}

TEST(CorrelationTest, ImageRunAnnouncesTheImageCovariance) {
  temp_dir dir;
  dir.write("DATA.dat", "3 2\nA B\nx 1 2\ny 3 1\nz 2 5\n");
  // With 'I' as the third argument the run also writes DATA.cov and DATA.mod and announces the
  // image covariance after the correlation matrix.
  stage_result result = run_stage(dir, build_association_matrices, 'I');
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.transcript,
            "Note: The raw data file has 3 subjects and 2 variables.\n"
            "Correlation matrix created.\nImage covariance matrix created.\n");
  EXPECT_TRUE(dir.exists("DATA.cov"));
  EXPECT_TRUE(dir.exists("DATA.mod"));
}

TEST(CorrelationTest, StandardDeviationsUseDivisorN) {
  temp_dir dir;
  // A is 1, 2, 3, 4 with mean 2.5: squared deviations sum to 5, 5 / 4 = 1.25, sqrt = 1.11803;
  // divisor n - 1 would give 1.29099 instead.
  dir.write("DATA.dat", "4 2\nA B\na 1 0\nb 2 1\nc 3 0\nd 4 2\n");
  ASSERT_EQ(run_stage(dir, compute_correlations).exit_code, 0);
  matrix deviations = matrix::from_file(dir.file("DATA.sig"));
  EXPECT_EQ(dir.read("DATA.sig").substr(0, 20), "1 2 \r\nA B \r\nr1 1.118");
  // The 1e-12 tolerance holds because the file carries six significant digits, 1.11803, and that
  // is the value read back.
  EXPECT_NEAR(deviations.val(0, 0), 1.11803, 1e-12);
}

TEST(CorrelationTest, SquaresBeyondTheRangeOfDoublesStillGiveTheirDeviation) {
  // The exact sums of products have no range to leave: the standard
  // deviation of 2e200 and -2e200 is 2e200.
  temp_dir dir;
  dir.write("DATA.dat", "2 2\nA B\nx 1 2e200\ny 3 -2e200\n");
  stage_result result = run_stage(dir, compute_correlations);
  ASSERT_EQ(result.exit_code, 0) << result.transcript;
  // B has mean 0 and deviations of plus and minus 2e200, whose squares of 4e400 lie beyond double
  // range; B falls as A rises, hence -1.
  EXPECT_EQ(dir.read("DATA.sig"), "1 2 \r\nA B \r\nr1 1 2e+200 \r\n");
  EXPECT_EQ(dir.read("DATA.cor"), "2 2 \r\nA B \r\nA 1 -1 \r\nB -1 1 \r\n");
}

struct failure_case {
  const char* name;
  const char* data;  ///< nullptr: no raw data file at all
  std::string transcript;
};

TEST(CorrelationTest, EveryFailureEndsWithItsMessageAndWritesNothing) {
  const std::string note = two_by_two_note;
  // Header faults print no note; once the header reads, the note comes first. Subjects are checked
  // before variables, a non-numeric count reads as 0 subjects, the last value needs whitespace
  // after it, byte 26 ends the file where it stands, a value beyond double range fails, and only
  // the first constant variable is named, upper-cased, after two spaces.
  const std::vector<failure_case> cases = {
      {"no file", nullptr, fatal_lines("CORRELATION: CANNOT OPEN RAW DATA FILE DATA.DAT")},
      {"empty file", "", fatal_lines("CORRELATION: ERROR RAW DATA FILE DATA.DAT")},
      {"one header token", "2\n", fatal_lines("CORRELATION: ERROR RAW DATA FILE DATA.DAT")},
      {"header at end of file", "2 2", fatal_lines("CORRELATION: ERROR RAW DATA FILE DATA.DAT")},
      {"one subject", "1 2\nA B\nx 1 2\n", fatal_lines("CORRELATION: TOO FEW SUBJECTS ")},
      {"one variable", "2 1\nA\nx 1\ny 2\n", fatal_lines("CORRELATION: TOO FEW VARIABLES ")},
      {"subjects checked first", "1 1\nA\nx 1\n", fatal_lines("CORRELATION: TOO FEW SUBJECTS ")},
      {"non-numeric header", "x 2\nA B\n", fatal_lines("CORRELATION: TOO FEW SUBJECTS ")},
      {"missing label", "2 2\nA\n", note + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"file too short for its header", "3 2\nA B\nx 1 2\ny 3 5\n",
       "Note: The raw data file has 3 subjects and 2 variables.\n" + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"more subjects announced than held", "3 2\nAlongname Blongname\nobservation1 1 2\nobservation2 3 5\n",
       "Note: The raw data file has 3 subjects and 2 variables.\n" + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"missing value", "2 2\nA B\nx 1 2\ny 3\n", note + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"last value without line end", "2 2\nA B\nx 1 2\ny 3 5",
       note + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"byte 26 ends the file", "2 2\nA B\nx 1 2\ny 3 \x1a" "5\n",
       note + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"constant variable", "3 2\nA B\nx 1 4\ny 2 4\nz 3 4\n",
       "Note: The raw data file has 3 subjects and 2 variables.\n" +
           fatal_lines("CORRELATION: A VARIABLE HAS A VARIANCE OF 0, VARIABLE  B")},
      {"value beyond the range of doubles", "2 2\nA B\nx 1 2\ny 1e400 5\n",
       note + fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT")},
      {"first constant variable only", "2 3\nalpha beta gamma\nx 7 4 0.1\ny 8 4 0.1\n",
       "Note: The raw data file has 2 subjects and 3 variables.\n" +
           fatal_lines("CORRELATION: A VARIABLE HAS A VARIANCE OF 0, VARIABLE  BETA")},
  };
  // Each case gets its own directory, so files left by an earlier case cannot pass the exists
  // checks.
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    if (c.data) dir.write("DATA.dat", c.data);
    stage_result result = run_stage(dir, build_association_matrices);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.transcript, c.transcript);
    EXPECT_FALSE(dir.exists("DATA.cor"));
    EXPECT_FALSE(dir.exists("DATA.mns"));
    EXPECT_FALSE(dir.exists("DATA.sig"));
  }
}

// Pairs of data files that must give byte-identical result files.
TEST(CorrelationTest, TokenRulesMatchTheirPlainEquivalents) {
  struct equivalent_case {
    const char* name;
    const char* data;
    const char* plain;
  };
  // Unreadable tokens read as 0 and a numeric prefix as its number; tokens after the announced
  // subjects are never read; spaces, tabs, CR and LF all separate tokens alike.
  const std::vector<equivalent_case> cases = {
      {"non-numeric tokens count as 0, numeric prefixes are read", "3 2\nA B\nx 1 abc\ny 2 1.5xyz\nz 4 3\n",
       "3 2\nA B\nx 1 0\ny 2 1.5\nz 4 3\n"},
      {"content after the last subject is ignored", "3 2\nA B\nx 1 2\ny 2 7\nz 4 3\nw 9 9 9 junk",
       "3 2\nA B\nx 1 2\ny 2 7\nz 4 3\n"},
      {"line breaks carry no meaning", "3 2 A B x 1 2 y 2 7\r\n z\r\n4\t3 ", "3 2\nA B\nx 1 2\ny 2 7\nz 4 3\n"},
  };
  for (const equivalent_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir, plain_dir;
    dir.write("DATA.dat", c.data);
    plain_dir.write("DATA.dat", c.plain);
    ASSERT_EQ(run_stage(dir, compute_correlations).exit_code, 0);
    ASSERT_EQ(run_stage(plain_dir, compute_correlations).exit_code, 0);
    // All three result files must match byte for byte.
    for (const char* file : {"DATA.cor", "DATA.mns", "DATA.sig"}) {
      EXPECT_EQ(dir.read(file), plain_dir.read(file)) << file;
    }
  }
}

TEST(CorrelationTest, LongVariableNamesAreCutToTheLabelSize) {
  temp_dir dir;
  // Labels keep their first 10 characters, both in the header and as row labels: VariableNumberOne
  // becomes VariableNu.
  dir.write("DATA.dat", "2 2\nVariableNumberOne B\nx 1 2\ny 3 5\n");
  ASSERT_EQ(run_stage(dir, compute_correlations).exit_code, 0);
  EXPECT_EQ(dir.read("DATA.cor"), "2 2 \r\nVariableNu B \r\nVariableNu 1 1 \r\nB 1 1 \r\n");
}

TEST(CorrelationTest, HeaderAnnouncingMoreThanTheFileHoldsFailsBeforeAllocating) {
  // 40000 variables would need a 12.8 GB correlation matrix; the file holds
  // the labels but is far too short for the two observations announced.
  temp_dir dir;
  // The header names 40000 variables and the labels follow, but no observation line does; the run
  // still prints the note and ends with the usual read error.
  std::string data = "2 40000\n";
  for (int j = 0; j < 40000; ++j) data += "v ";
  data += "\n";
  dir.write("DATA.dat", data);
  stage_result result = run_stage(dir, compute_correlations);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.transcript, "Note: The raw data file has 2 subjects and 40000 variables.\n" +
                                   fatal_lines("CORRELATION: ERROR IN RAW DATA FILE DATA.DAT"));
}

}  // namespace
}  // namespace tarvona::testing
