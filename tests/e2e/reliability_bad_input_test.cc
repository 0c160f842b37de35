// Bad raw data files, end to end through the real binary. Every one ends as
// a complete run (exit code 0) or with its message and exit code 1, and the
// user's data file is the same, byte for byte, afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/driver_transcript.h"
#include "e2e/sound_data.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// 10 * 1024 * 1024 = 10,485,760 bytes, the length of each oversize token below.
constexpr std::size_t ten_megabytes = 10 * 1024 * 1024;

std::string with_header(const std::string& header) {
  // Keeps sound_data from the first " \r\n" on and puts header in front of it. with_header("9 4")
  // therefore gives the sound file with its first line reading 9 4 and its rows unchanged.
  return header + sound_data.substr(sound_data.find(" \r\n"));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again and the loop ends. Every occurrence is replaced, not only the first.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The run prints this note with the counts as read from the header before it reads the rows, so
// even refused counts such as 2000000000 appear in it.
std::string note_line(const std::string& subjects, const std::string& variables) {
  return "Note: The raw data file has " + subjects + " subjects and " + variables + " variables.\n";
}

// The fatal lines the correlation stage prints for raw data it cannot read.
const std::string bad_data_lines = fatal_lines("CORRELATION: ERROR IN RAW DATA FILE", "S.DAT");

/// The console text after the line "Analysis began <time>", or the whole
/// output of a run that stopped before the log.
std::string log_after_start(const std::string& output) {
  // Mirror of transcript_head: it keeps what follows the start line instead of what precedes it.
  // When there is no start line it keeps the whole masked text, which covers runs that stop during
  // initialization.
  std::string masked = mask_times(output);
  const std::string began = "Analysis began <time>\n";
  std::size_t at = masked.find(began);
  return at == std::string::npos ? masked : masked.substr(at + began.size());
}

// One refused file: the bytes written as S.dat, the arguments, and the console text expected after
// the start line.
struct refused_case {
  const char* name;
  std::string data;
  std::vector<std::string> args;
  std::string expected;  ///< log_after_start of the output
};

const std::vector<refused_case>& refused_cases() {
  // B is constant; D repeats A.
  static const std::string constant_b =
      "8 4 \r\nA B C D \r\n"
      "OBS1 3 5 2 5 \r\nOBS2 5 5 4 3 \r\nOBS3 2 5 3 4 \r\nOBS4 4 5 1 2 \r\n"
      "OBS5 1 5 2 5 \r\nOBS6 5 5 5 1 \r\nOBS7 3 5 4 3 \r\nOBS8 4 5 3 4 \r\n";
  // Because D equals A row by row, the correlation matrix is created but is singular, and the
  // image and principal factor analyses stop on it.
  static const std::string copied_a =
      "8 4 \r\nA B C D \r\n"
      "OBS1 3 4 2 3 \r\nOBS2 5 5 4 5 \r\nOBS3 2 3 3 2 \r\nOBS4 4 5 1 4 \r\n"
      "OBS5 1 2 2 1 \r\nOBS6 5 4 5 5 \r\nOBS7 3 2 4 3 \r\nOBS8 4 3 3 4 \r\n";
  // Negative counts stop during initialization before the note is printed, or in the matrix reader
  // under -Q. Counts too big for 32 bits show as 2147483647, the largest int, whether they are
  // given as 99999999999999 or as ten megabytes of 9s. 65536 by 65536 makes 2^32 values and is
  // refused as a damaged file, as 2000000000 by 2000000000 is.
  static const std::vector<refused_case> cases = {
      {"TruncatedInsideARow", sound_data.substr(0, 60), {"s"}, note_line("8", "4") + bad_data_lines},
      {"LastValueRunsIntoTheEnd",
       sound_data.substr(0, sound_data.size() - 3),
       {"s"},
       note_line("8", "4") + bad_data_lines},
      {"HeaderAnnouncesMoreRows", with_header("9 4"), {"s"}, note_line("9", "4") + bad_data_lines},
      {"HeaderAnnouncesMoreColumns", with_header("8 5"), {"s"}, note_line("8", "5") + bad_data_lines},
      {"NegativeRowCount",
       with_header("-8 4"),
       {"s"},
       fatal_lines("INITIALIZATION: TOO FEW OBSERVATIONS", "")},
      {"NegativeColumnCount",
       with_header("8 -4"),
       {"s"},
       fatal_lines("INITIALIZATION: TOO FEW VARIABLES", "")},
      {"NegativeRowCountQType", with_header("-8 4"), {"s", "-Q"}, "Matrix: ERROR IN MATRIX FILE S.DAT\n"},
      // Absurd counts in a small file are refused as a damaged file, before
      // anything is allocated for them.
      {"AbsurdCounts",
       with_header("2000000000 2000000000"),
       {"s"},
       note_line("2000000000", "2000000000") + bad_data_lines},
      {"AbsurdCountsQType",
       with_header("2000000000 2000000000"),
       {"s", "-Q"},
       "Matrix: ERROR IN MATRIX FILE S.DAT\n"},
      {"CountProductBeyond32Bits",
       with_header("65536 65536"),
       {"s"},
       note_line("65536", "65536") + bad_data_lines},
      {"CountsBeyond32BitsSaturate",
       with_header("3 99999999999999"),
       {"s"},
       note_line("3", "2147483647") + bad_data_lines},
      {"TenMegabyteHeaderToken",
       with_header(std::string(ten_megabytes, '9') + " 4"),
       {"s"},
       note_line("2147483647", "4") + bad_data_lines},
      // A value too large for a double overflows the moments.
      {"TenMegabyteValue",
       replaced(sound_data, "OBS4 4", "OBS4 " + std::string(ten_megabytes, '9')),
       {"s"},
       note_line("8", "4") + bad_data_lines},
      {"OnlyNulBytes",
       std::string(100, '\0'),
       {"s"},
       fatal_lines("INITIALIZATION: ERROR RAW DATA FILE", "S.DAT")},
      // NUL is no separator: the header's second token is a whole line of labels.
      {"NulBytesInsteadOfBlanks",
       replaced(sound_data, " ", std::string(1, '\0')),
       {"s"},
       fatal_lines("INITIALIZATION: TOO FEW VARIABLES", "")},
      {"ConstantVariable",
       constant_b,
       {"s"},
       note_line("8", "4") + fatal_lines("CORRELATION: A VARIABLE HAS A VARIANCE OF 0, VARIABLE ", "B")},
      {"IdenticalVariablesImage",
       copied_a,
       {"s", "-TI"},
       note_line("8", "4") + "Correlation matrix created.\nMatrix: SINGULAR MATRIX \n"},
      {"IdenticalVariablesPrincipalFactors",
       copied_a,
       {"s", "-TF"},
       note_line("8", "4") + "Correlation matrix created.\nMatrix: SINGULAR MATRIX \n"},
  };
  return cases;
}

class BadInputRefusedTest : public ::testing::TestWithParam<refused_case> {};

TEST_P(BadInputRefusedTest, EndsWithItsMessageAndLeavesTheDataFile) {
  const refused_case& test = GetParam();
  temp_dir dir;
  dir.write("S.dat", test.data);
  run_result result = run_tarvona_binary(dir, test.args);
  EXPECT_EQ(result.exit_code, 1);
  // The note and the message are compared, or the whole output when the run stopped before the
  // log.
  EXPECT_EQ(log_after_start(result.output), test.expected);
  EXPECT_EQ(result.errors, "");
  // Comparing with == under EXPECT_TRUE keeps a failure from printing the whole data, which can be
  // ten megabytes.
  EXPECT_TRUE(dir.read("S.dat") == test.data) << "the data file changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputRefusedTest, ::testing::ValuesIn(refused_cases()),
                         [](const ::testing::TestParamInfo<refused_case>& info) { return info.param.name; });

// Damage that the format tolerates: the run reads the file exactly as it
// reads the sound file beside it, and leaves the same transcript and the
// same result files.
struct tolerated_case {
  const char* name;
  std::string data;
  // The sound file whose run the damaged one must match, in the console output and in every result
  // file.
  std::string reads_as;
};

const std::vector<tolerated_case>& tolerated_cases() {
  // Labels are cut to 10 bytes, so OBSERVATION2 reads as OBSERVATIO. A value that does not start
  // with a number reads as 0, and text or NUL bytes after a number are dropped. A header
  // announcing 5 rows reads only the first 5, so its sound twin is cut before OBS6, and text after
  // Ctrl-Z is not read.
  static const std::vector<tolerated_case> cases = {
      {"LabelsOver10Bytes", replaced(sound_data, "OBS2 ", "OBSERVATION2 "),
       replaced(sound_data, "OBS2 ", "OBSERVATIO ")},
      {"TenMegabyteLabel", replaced(sound_data, "A B", std::string(ten_megabytes, 'A') + " B"),
       replaced(sound_data, "A B", "AAAAAAAAAA B")},
      {"NonNumericValues", replaced(sound_data, "OBS3 2", "OBS3 two"),
       replaced(sound_data, "OBS3 2", "OBS3 0")},
      {"NumbersFollowedByText", replaced(sound_data, " 5 ", " 5kg "), sound_data},
      {"NulBytesAfterNumbers", replaced(sound_data, " 4 ", " 4" + std::string(3, '\0') + " "), sound_data},
      {"HeaderAnnouncesFewerRows", with_header("5 4"),
       with_header("5 4").substr(0, with_header("5 4").find("OBS6"))},
      {"TextAfterCtrlZ", sound_data + "\x1a" + "9 9 garbage", sound_data},
  };
  return cases;
}

class BadInputToleratedTest : public ::testing::TestWithParam<tolerated_case> {};

TEST_P(BadInputToleratedTest, RunsAsOnTheFileItReadsAs) {
  const tolerated_case& test = GetParam();
  // Both runs take the same arguments, -S among them to turn scoring on.
  const std::vector<std::string> args = {"s", "-S", "-PDS"};
  // Separate directories let the two runs write their result files under the same names.
  temp_dir damaged;
  damaged.write("S.dat", test.data);
  temp_dir sound;
  sound.write("S.dat", test.reads_as);
  run_result damaged_run = run_tarvona_binary(damaged, args);
  run_result sound_run = run_tarvona_binary(sound, args);
  EXPECT_EQ(damaged_run.exit_code, 0);
  EXPECT_EQ(sound_run.exit_code, 0);
  // The times differ between the two runs, so both outputs are masked before they are compared.
  EXPECT_EQ(mask_times(damaged_run.output), mask_times(sound_run.output));
  EXPECT_EQ(damaged_run.errors, "");
  EXPECT_TRUE(damaged.read("S.dat") == test.data) << "the data file changed";
  int compared = 0;
  // Every file of the sound run other than its data must match the file of the same name in the
  // damaged run.
  for (const auto& entry : std::filesystem::directory_iterator(sound.path())) {
    std::string name = entry.path().filename().string();
    if (name == "S.dat") continue;
    EXPECT_EQ(damaged.read(name), sound.read(name)) << name;
    compared += 1;
  }
  // Keeps the loop from passing with nothing compared: the sound run must have written at least
  // one result file.
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputToleratedTest, ::testing::ValuesIn(tolerated_cases()),
                         [](const ::testing::TestParamInfo<tolerated_case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace tarvona::testing
