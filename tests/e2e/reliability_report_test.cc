// Result files damaged under the report. A run cannot damage its own files
// between stages, so a complete in-process run leaves them, one is damaged,
// and the report is printed again with the run's settings: it ends with its
// message for that file, or prints the file as the format reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "e2e/driver_transcript.h"
#include "e2e/sound_data.h"
#include "report/report.h"
#include "support/stage_fixture.h"

namespace tarvona::testing {
namespace {

struct damaged_case {
  const char* name;
  std::string file;
  bool removed;         ///< the file is gone; else it holds `content`
  std::string content;  ///< the damaged file, or the text cut from the sound file's start when empty
  std::size_t keep;     ///< with empty content: the sound file's first `keep` bytes stay
  std::string expected_end;
};

const std::vector<damaged_case>& damaged_cases() {
  static const std::vector<damaged_case> cases = {
      {"ScreePlotGone", "S.plt", true, "", 0,
       fatal_lines("PRINT RESULTS: CANNOT OPEN SCREE PLOT FILE", "S.PLT")},
      {"ScreePlotShort", "S.plt", false, "", 1000,
       fatal_lines("PRINT RESULTS: ERROR READING SCREE PLOT FILE", "S.PLT")},
      {"CorrelationsGone", "S.cor", true, "", 0,
       fatal_lines("PRINT RESULTS: CANNOT OPEN DATA FILE", "S.COR")},
      {"MeansEmpty", "S.mns", false, "", 0, fatal_lines("PRINT RESULTS: ERROR IN DATA FILE", "S.MNS")},
      {"PatternCutInARow", "S.uvs", false, "", 40, fatal_lines("PRINT RESULTS: ERROR IN DATA FILE", "S.UVS")},
      {"EigenvaluesMissingALabel", "S.cev", false, "4 4 \r\nFactor1 Factor2 \r\n", 0,
       fatal_lines("PRINT RESULTS: ERROR IN RAW DATA FILE", "S.CEV")},
      {"WeightsWithAbsurdColumns", "S.uwt", false, "4 2000000000 \r\nFactor1 \r\n", 0,
       fatal_lines("PRINT RESULTS: ERROR IN RAW DATA FILE", "S.UWT")},
      {"ScoresWithNegativeRows", "S.usc", false, "-8 2 \r\nFactor1 Factor2 \r\n", 0,
       fatal_lines("PRINT RESULTS: ERROR IN DATA FILE", "S.USC")},
      {"RotatedPatternWithLongLabels", "S.rvs", false,
       "2 2 \r\nFactor1xxxxxxxxxxxxxxx Factor2 \r\nVariableAAAAAAAAAAAAAA 1 2 \r\nB 3 4 \r\n", 0,
       "\nRotated Solution: Factor Pattern\n"
       "\n"
       "           Factor1xxx    Factor2 \n"
       "\n"
       "VariableAA    1.00000    2.00000 \n"
       "B             3.00000    4.00000 \n"},
  };
  return cases;
}

class DamagedResultTest : public stage_fixture, public ::testing::WithParamInterface<damaged_case> {};

TEST_P(DamagedResultTest, ReportEndsAsTheDamagedFileReads) {
  const damaged_case& test = GetParam();
  dir.write("S.dat", sound_data);
  std::vector<std::string> arguments = {"tarvona", "s", "-S", "-PS"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  ASSERT_EQ(run_tarvona(static_cast<int>(argv.size()), argv.data()), 0) << console_text;

  if (test.removed) {
    std::filesystem::remove(dir.file(test.file));
  } else {
    std::string sound = dir.read(test.file);
    dir.write(test.file, test.content.empty() ? sound.substr(0, test.keep) : test.content);
  }
  console_text.clear();
  bool ends_with_error = !test.expected_end.starts_with("\nRotated");
  EXPECT_EQ(run_stage(print_report), ends_with_error ? 1 : 0);
  std::string expected_end = test.expected_end;
  if (!ends_with_error) {
    // The file reads as its labels cut to 10 bytes; the weights follow.
    std::size_t at = console_text.find("\nUnrotated Scoring Weights");
    ASSERT_NE(at, std::string::npos);
    console_text.resize(at);
  }
  ASSERT_GE(console_text.size(), expected_end.size());
  EXPECT_EQ(console_text.substr(console_text.size() - expected_end.size()), expected_end);
  EXPECT_TRUE(dir.read("S.dat") == sound_data);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedResultTest, ::testing::ValuesIn(damaged_cases()),
                         [](const ::testing::TestParamInfo<damaged_case>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvona::testing
