// The two header probes of the raw data file.
#include "driver/raw_data_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "support/e2e.h"

namespace tarvona {
namespace {

struct probe_result {
  // Empty when the probe ended the run.
  std::optional<int> value;  ///< none: the probe ended the run
  std::string transcript;
};

// Runs one probe with the console captured. A run_ended is printed into the transcript, as a real
// run would print it, and must carry exit code 1. The capture is always released before returning.
probe_result probe(int (*count)()) {
  probe_result result;
  con().capture(&result.transcript);
  try {
    result.value = count();
  } catch (const run_ended& ended) {
    print_run_end(ended);
    EXPECT_EQ(ended.exit_code, 1);
  }
  con().reset();
  return result;
}

struct header_case {
  const char* name;
  std::string contents;
  std::optional<int> observations;
  std::optional<int> variables;
};

class RawDataProbeTest : public ::testing::TestWithParam<header_case> {};

TEST_P(RawDataProbeTest, ReadsTheHeaderNumbers) {
  const header_case& test = GetParam();
  testing::temp_dir dir;
  dir.write("T.dat", test.contents);
  settings() = run_settings{};
  // The probes open base_name plus ".dat", and the failure message names that path in upper case.
  settings().base_name = dir.file("T");
  const std::string failure =
      "\n<<**** FATAL ERROR ****>>\nINITIALIZATION: ERROR RAW DATA FILE " + to_upper(dir.file("T.dat")) + "\n";

  // Each probe reads the file on its own, so the observation count can succeed while the variable
  // count fails ("NoWhitespaceAfterSecond").
  probe_result observations = probe(count_observations);
  EXPECT_EQ(observations.value, test.observations);
  EXPECT_EQ(observations.transcript, test.observations ? "" : failure);
  probe_result variables = probe(count_variables);
  EXPECT_EQ(variables.value, test.variables);
  EXPECT_EQ(variables.transcript, test.variables ? "" : failure);
}

// The cases fix the header rules. A number must be followed by whitespace to count. A leading
// letter reads as 0, and signs and trailing text after digits are tolerated. A lone carriage
// return joins "3" and "5" into 35. Ctrl-Z ends the file. Too many digits saturate at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Headers, RawDataProbeTest,
    ::testing::Values(header_case{"Plain", "3 5 \r\nA B C D E \r\n", 3, 5},
                      header_case{"OnlyTheHeaderWithLineEnd", "3 5\n", 3, 5},
                      header_case{"NoWhitespaceAfterSecond", "3 5", 3, std::nullopt},
                      header_case{"Empty", "", std::nullopt, std::nullopt},
                      header_case{"OnlyBlanks", " \r\n\t ", std::nullopt, std::nullopt},
                      header_case{"LetterCountsAsZero", "X 4 \n", 0, 4},
                      header_case{"SignsAndTrailingText", "+3 -5x \n", 3, -5},
                      header_case{"LoneCarriageReturnJoins", "3\r5 7 \n", 35, 7},
                      header_case{"CtrlZEndsTheFile", "3 \x1a" "5 \n", 3, std::nullopt},
                      header_case{"OtherWhitespace", "\t3\v5\f", 3, 5},
                      header_case{"Saturates", std::string(100000, '9') + " 2 \n", 2147483647, 2}),
    [](const ::testing::TestParamInfo<header_case>& info) { return info.param.name; });

TEST(RawDataProbeMissingTest, EndsTheRunNamingTheFile) {
  testing::temp_dir dir;
  settings() = run_settings{};
  settings().base_name = dir.file("none");
  const std::string failure =
      "\n<<**** FATAL ERROR ****>>\nINITIALIZATION: CANNOT OPEN RAW DATA FILE " + to_upper(dir.file("none.dat")) + "\n";
  // Without the file, both probes end the run with the CANNOT OPEN message instead of the header
  // error.
  EXPECT_EQ(probe(count_observations).transcript, failure);
  EXPECT_EQ(probe(count_variables).transcript, failure);
}

}  // namespace
}  // namespace tarvona
