// Fatal ends of a run before any stage starts: the command line, the checks
// of the run sequence and the raw data probes. Each case compares the whole
// standard output of the real binary.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/driver_transcript.h"

namespace tarvona::testing {
namespace {

// One fatal run: name becomes the test name's suffix and expected_output is the whole standard
// output.
struct fatal_case {
  const char* name;
  std::optional<std::string> survey_dat;  ///< contents of SURVEY.dat; none: no file
  std::vector<std::string> args;
  std::string expected_output;
};

// Long names use a single letter; the upper-case form is how the program echoes a name back.
std::string long_name(std::size_t size) { return std::string(size, 'n'); }
std::string long_upper_name(std::size_t size) { return std::string(size, 'N'); }

const std::vector<fatal_case>& fatal_cases() {
  // Edge cases traced: "1 1" reports observations rather than variables; a header token "X" is
  // read as too few observations; a data set name of 196 letters is refused, while 195 plus ".dat"
  // passes the length check and fails only when the file is opened; membership and redirection
  // names are refused at 200 and accepted at 199.
  static const std::vector<fatal_case> cases = {
      {"NoArguments", std::nullopt, {}, fatal_lines("INITIALIZATION: NO DATA FILE SPECIFIED", "")},
      {"NameCutToNothingAtDot", "4 4 \r\n", {"./survey"}, fatal_lines("INITIALIZATION: NO DATA FILE SPECIFIED", "")},
      {"OnlyOptions", "4 4 \r\n", {"-R", "-S"}, fatal_lines("INITIALIZATION: NO DATA FILE SPECIFIED", "")},
      {"RedirectionWithoutTarget", std::nullopt, {"survey", ">"},
       fatal_lines("INITIALIZATION: NO REDIRECTION TARGET", "")},
      {"UnknownAnalysisType", std::nullopt, {"survey", "-tx"}, fatal_lines("INITIALIZATION: UNKNOWN ANALYSIS TYPE", "")},
      {"BareAnalysisType", std::nullopt, {"-T", "survey"}, fatal_lines("INITIALIZATION: UNKNOWN ANALYSIS TYPE", "")},
      {"MissingDataFile", std::nullopt, {"survey"},
       fatal_lines("INITIALIZATION: CANNOT OPEN RAW DATA FILE", "SURVEY.DAT")},
      {"EmptyDataFile", "", {"survey"}, fatal_lines("INITIALIZATION: ERROR RAW DATA FILE", "SURVEY.DAT")},
      {"HeaderEndsWithoutWhitespace", "3 5", {"survey"},
       fatal_lines("INITIALIZATION: ERROR RAW DATA FILE", "SURVEY.DAT")},
      {"HeaderWithOneToken", "3 \r\n", {"survey"}, fatal_lines("INITIALIZATION: ERROR RAW DATA FILE", "SURVEY.DAT")},
      {"OneObservation", "1 4 \r\n", {"survey"}, fatal_lines("INITIALIZATION: TOO FEW OBSERVATIONS", "")},
      {"OneVariable", "4 1 \r\n", {"survey"}, fatal_lines("INITIALIZATION: TOO FEW VARIABLES", "")},
      {"ObservationsCheckedFirst", "1 1 \r\n", {"survey"}, fatal_lines("INITIALIZATION: TOO FEW OBSERVATIONS", "")},
      {"HeaderTokenNotANumber", "X 4 \r\n", {"survey"}, fatal_lines("INITIALIZATION: TOO FEW OBSERVATIONS", "")},
      // Q-type: the counts come from the transposed file, whose observations
      // are the user's variables.
      {"QTypeCountsTransposedFile", "3 1 \r\nV \r\na 1 \r\nb 2 \r\nc 3 \r\n", {"survey", "-Q"},
       fatal_lines("INITIALIZATION: TOO FEW OBSERVATIONS", "")},
      {"QTypeHeaderOnly", "4 6 \r\n", {"survey", "-Q"}, "Matrix: ERROR IN MATRIX FILE SURVEY.DAT\n"},
      {"DataSetNameTooLong", std::nullopt, {long_name(196)},
       fatal_lines("INITIALIZATION: DATA SET NAME TOO LONG", long_upper_name(196))},
      {"LongestDataSetName", std::nullopt, {long_name(195) + ".dat"},
       fatal_lines("INITIALIZATION: CANNOT OPEN RAW DATA FILE", long_upper_name(195) + ".DAT")},
      {"MembershipNameTooLong", std::nullopt, {"survey", "-O" + long_name(200)},
       fatal_lines("INITIALIZATION: MEMBERSHIP NAME TOO LONG", long_upper_name(200))},
      {"LongestMembershipName", std::nullopt, {"survey", "-O" + long_name(199)},
       fatal_lines("INITIALIZATION: CANNOT OPEN RAW DATA FILE", "SURVEY.DAT")},
      {"RedirectionTargetTooLong", std::nullopt, {"survey", ">" + long_name(200)},
       fatal_lines("INITIALIZATION: REDIRECTION TARGET TOO LONG", long_upper_name(200))},
  };
  return cases;
}

class DriverFatalTest : public ::testing::TestWithParam<fatal_case> {};

TEST_P(DriverFatalTest, PrintsTheFatalLinesAndExitsWithOne) {
  const fatal_case& test = GetParam();
  // Each case gets a fresh directory; SURVEY.dat is written only when the case gives contents, so
  // nullopt means a missing file.
  temp_dir dir;
  if (test.survey_dat) dir.write("SURVEY.dat", *test.survey_dat);
  run_result result = run_tarvona_binary(dir, test.args);
  // Every fatal case must exit with 1 and leave standard error empty.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, test.expected_output);
  EXPECT_EQ(result.errors, "");
}

// Test names come from the case names, which must therefore be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, DriverFatalTest, ::testing::ValuesIn(fatal_cases()),
                         [](const ::testing::TestParamInfo<fatal_case>& info) { return info.param.name; });

// A redirection target of the longest accepted length is opened.
TEST(DriverNameLimitTest, LongestRedirectionTargetIsOpened) {
  temp_dir dir;
  // With a 199-letter target, standard output goes to that file: the console stays empty, and the
  // fatal lines are found in a file named in upper case.
  run_result result = run_tarvona_binary(dir, {"survey", ">" + long_name(199)});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read(long_upper_name(199)), fatal_lines("INITIALIZATION: CANNOT OPEN RAW DATA FILE", "SURVEY.DAT"));
}

}  // namespace
}  // namespace tarvona::testing
