// Q-type runs: the data set is transposed into "qdata.dat" through the matrix
// file reader and writer, and the run goes on under the name "qdata". The
// reader's text rules (CR, Ctrl-Z, the final line end, number conversion)
// are checked here through the files the real binary writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/driver_transcript.h"

namespace tarvona::testing {
namespace {

TEST(DriverQTypeTest, WritesTheTransposeAndSwitchesTheRunToIt) {
  temp_dir dir;
  dir.copy_fixture("driver_people.dat", "PEOPLE.dat");
  dir.write("qdata.dat", "left over from an earlier run\r\n");
  std::string original = dir.read("PEOPLE.dat");

  run_result result = run_tarvona_binary(dir, {"people", "-q"});

  EXPECT_EQ(dir.read("qdata.dat"),
            "6 4 \r\n"
            "P1 P2 P3 P4 \r\n"
            "X1 1 2 0.5 4 \r\n"
            "X2 2 1 -2 4 \r\n"
            "X3 3 4 1e-05 2 \r\n"
            "X4 4 3 3.14159 1 \r\n"
            "X5 5 6 7 3 \r\n"
            "X6 1.23457e+06 5 2 6 \r\n");
  EXPECT_EQ(dir.read("PEOPLE.dat"), original);
  // The stages read and write under the new name; the display name stays.
  EXPECT_TRUE(dir.exists("qdata.cor"));
  EXPECT_FALSE(dir.exists("PEOPLE.cor"));
  EXPECT_NE(result.output.find("Data File              PEOPLE\n"), std::string::npos);
}

struct reader_case {
  const char* name;
  std::string survey_dat;
  std::string expected_qdata;  ///< empty: the reader must refuse the file
};

const std::string refused = "";

const std::vector<reader_case>& reader_cases() {
  static const std::vector<reader_case> cases = {
      {"LineFeedsOnly", "2 3\nA B C\nr1 1 2 3\nr2 4 5 6\n", "3 2 \r\nr1 r2 \r\nA 1 4 \r\nB 2 5 \r\nC 3 6 \r\n"},
      {"AllOnOneLineWithTabs", "2\t3 A B C r1 1 2 3 r2\t4 5 6 ", "3 2 \r\nr1 r2 \r\nA 1 4 \r\nB 2 5 \r\nC 3 6 \r\n"},
      // A lone CR is dropped, so it joins its neighbours into one token.
      {"LoneCarriageReturnJoins", "2 3 \r\nA B C \r\nr1 1\r2 3 7 \r\nr2 4 5 6 \r\n",
       "3 2 \r\nr1 r2 \r\nA 12 4 \r\nB 3 5 \r\nC 7 6 \r\n"},
      {"CtrlZEndsTheFile", "2 2 \r\nA B \r\nr1 1 2 \r\nr2 3 4 \r\n\x1a" "3 4 garbage",
       "2 2 \r\nr1 r2 \r\nA 1 3 \r\nB 2 4 \r\n"},
      {"CtrlZRightAfterTheLastValue", "2 2 \r\nA B \r\nr1 1 2 \r\nr2 3 4\x1a \r\n", refused},
      {"MissingFinalLineEnd", "2 2 \r\nA B \r\nr1 1 2 \r\nr2 3 4", refused},
      {"FewerRowsThanAnnounced", "3 2 \r\nA B \r\nr1 1 2 \r\nr2 3 4 \r\n", refused},
      {"FewerValuesThanAnnounced", "2 3 \r\nA B C \r\nr1 1 2 3 \r\nr2 4 5 \r\n", refused},
      {"NegativeDimension", "2 -3 \r\nA B C \r\nr1 1 2 3 \r\nr2 4 5 6 \r\n", refused},
      // A huge header in a small file is refused before anything is allocated.
      {"HugeHeaderInSmallFile", "2000000000 2000000000 \r\nA B \r\n", refused},
      {"SurplusTokensIgnored", "2 2 \r\nA B \r\nr1 1 2 \r\nr2 3 4 extra 9 9 \r\n",
       "2 2 \r\nr1 r2 \r\nA 1 3 \r\nB 2 4 \r\n"},
      // Values read the decimal number at the front of the token, or 0.
      {"NumberConversion",
       "2 5 \r\nA B C D E \r\nr1 1.5abc abc 1e5x inf 0x10 \r\nr2 .5 5. +2 1e nan \r\n",
       "5 2 \r\nr1 r2 \r\nA 1.5 0.5 \r\nB 0 5 \r\nC 100000 2 \r\nD 0 1 \r\nE 0 0 \r\n"},
      // Bytes with bit 7 set are label bytes; labels are cut to 10 bytes.
      {"LabelBytes", "2 2 \r\n\xC1" "BC ABCDEFGHIJKLM \r\nr1 1 2 \r\nr2 3 4 \r\n",
       "2 2 \r\nr1 r2 \r\n\xC1" "BC 1 3 \r\nABCDEFGHIJ 2 4 \r\n"},
  };
  return cases;
}

class DriverQTypeReaderTest : public ::testing::TestWithParam<reader_case> {};

TEST_P(DriverQTypeReaderTest, TransposedFileOrMatrixError) {
  const reader_case& test = GetParam();
  temp_dir dir;
  dir.write("SURVEY.dat", test.survey_dat);
  run_result result = run_tarvona_binary(dir, {"survey", "-Q"});
  if (test.expected_qdata.empty()) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, "Matrix: ERROR IN MATRIX FILE SURVEY.DAT\n");
    EXPECT_FALSE(dir.exists("qdata.dat"));
  } else {
    EXPECT_EQ(dir.read("qdata.dat"), test.expected_qdata);
  }
  EXPECT_EQ(dir.read("SURVEY.dat"), test.survey_dat);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverQTypeReaderTest, ::testing::ValuesIn(reader_cases()),
                         [](const ::testing::TestParamInfo<reader_case>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvona::testing
