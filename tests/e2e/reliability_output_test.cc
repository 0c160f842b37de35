// Output that cannot be written, end to end: a result file that is a link to
// /dev/full or a directory ends the run with its writer's message, and a
// console that cannot be written never ends in exit code 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/driver_transcript.h"
#include "e2e/sound_data.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

const std::string console_failure = "tarvona: the console output could not be written completely\n";

/// Runs the binary in `dir` with standard output going to `output_path`;
/// returns the exit code, and what reached standard error in *errors.
int run_with_output_to(const temp_dir& dir, const std::string& output_path,
                       const std::vector<std::string>& args, std::string* errors) {
  std::string error_path = dir.file(".stderr");
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    std::string program = TARVONA_BINARY;
    std::vector<std::string> copies(args);
    std::vector<char*> argv = {program.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *errors = read_file(error_path);
  std::filesystem::remove(error_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The output from the last line that begins with `from` on; "" if none.
std::string tail_from(const std::string& output, const std::string& from) {
  std::size_t at = output.rfind("\n" + from);
  return at == std::string::npos ? "" : output.substr(at + 1);
}

struct unwritable_case {
  const char* name;
  std::string file;  ///< the result file that cannot be written
  std::vector<std::string> args;
  std::string full_disk;  ///< the end of the console when the file is a link to /dev/full
  std::string directory;  ///< the end of the console when a directory has its name
};

std::string matrix_line(const std::string& message, const std::string& file) {
  return "Matrix: " + message + " " + file + "\n";
}

const std::vector<unwritable_case>& unwritable_cases() {
  static const std::vector<unwritable_case> cases = {
      {"Correlations",
       "S.cor",
       {"s"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.COR"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.COR")},
      {"StandardDeviations",
       "S.sig",
       {"s"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.SIG"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.SIG")},
      {"ImageWeights",
       "S.mod",
       {"s", "-TI"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.MOD"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.MOD")},
      {"InitialCommunalities",
       "S.ice",
       {"s", "-TF", "-H"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.ICE"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.ICE")},
      {"EigenvalueTable",
       "S.cev",
       {"s"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.CEV"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.CEV")},
      {"ScreePlot",
       "S.plt",
       {"s"},
       fatal_lines("EXTRACT: ERROR WRITING SCREE PLOT FILE", "S.PLT").substr(1),
       fatal_lines("EXTRACT: CANNOT OPEN SCREE PLOT FILE", "S.PLT").substr(1)},
      {"RotatedPattern",
       "S.rvs",
       {"s", "-R"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.RVS"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.RVS")},
      {"ScoringWeights",
       "S.rwt",
       {"s", "-S"},
       matrix_line("ERROR WRITING MATRIX FILE", "S.RWT"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "S.RWT")},
      {"UnrotatedScores",
       "S.usc",
       {"s", "-S"},
       fatal_lines("SCORE: ERROR WRITING SCORE FILE", "").substr(1),
       fatal_lines("SCORE: CANNOT OPEN OUTPUT SCORE FILE", "S.USC").substr(1)},
      {"RotatedScores",
       "S.rsc",
       {"s", "-S"},
       fatal_lines("SCORE: ERROR WRITING SCORE FILE", "").substr(1),
       fatal_lines("SCORE: CANNOT OPEN OUTPUT SCORE FILE", "S.RSC").substr(1)},
      {"QTypeData",
       "qdata.dat",
       {"s", "-Q"},
       matrix_line("ERROR WRITING MATRIX FILE", "QDATA.DAT"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "QDATA.DAT")},
      {"Membership",
       "GROUPS",
       {"s", "-A0.3", "-Ogroups"},
       matrix_line("ERROR WRITING MATRIX FILE", "GROUPS"),
       matrix_line("CANNOT OPEN OUTPUT MATRIX FILE", "GROUPS")},
  };
  return cases;
}

class UnwritableResultTest : public ::testing::TestWithParam<unwritable_case> {
 protected:
  /// Runs the case with `file` prepared by `prepare`; checks exit code 1,
  /// the end of the console and the untouched data file.
  void expect_refused(void (*prepare)(const std::filesystem::path&), const std::string& expected_end) {
    const unwritable_case& test = GetParam();
    temp_dir dir;
    dir.write("S.dat", sound_data);
    prepare(dir.file(test.file));
    run_result result = run_tarvona_binary(dir, test.args);
    EXPECT_EQ(result.exit_code, 1);
    std::string first_word = expected_end.substr(0, expected_end.find(' '));
    EXPECT_EQ(tail_from("\n" + result.output, first_word), expected_end) << result.output;
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(dir.read("S.dat") == sound_data);
    // Temporary files go with the run, however it ends.
    EXPECT_FALSE(dir.exists("S.obs.partial"));
    EXPECT_FALSE(dir.exists("S.rsc.partial"));
  }
};

TEST_P(UnwritableResultTest, FullDiskEndsWithTheWriteError) {
  expect_refused(
      [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/full", file); },
      GetParam().full_disk);
}

TEST_P(UnwritableResultTest, DirectoryInItsPlaceEndsWithTheOpenError) {
  expect_refused([](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
                 GetParam().directory);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableResultTest, ::testing::ValuesIn(unwritable_cases()),
                         [](const ::testing::TestParamInfo<unwritable_case>& info) {
                           return info.param.name;
                         });

// A run with scores keeps its observations in S.obs.partial for the score
// pass. When that file cannot be written the scores come from the raw data
// text instead: the same files and console, and what stood in the way of
// the cache is left alone unless the run opened it.
TEST(ObservationCacheFallbackTest, AnUnwritableCacheChangesNothing) {
  temp_dir normal;
  normal.write("S.dat", sound_data);
  run_result expected = run_tarvona_binary(normal, {"s", "-S"});
  ASSERT_EQ(expected.exit_code, 0) << expected.output;
  EXPECT_FALSE(normal.exists("S.obs.partial"));

  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "full disk");
    temp_dir dir;
    dir.write("S.dat", sound_data);
    if (directory) {
      std::filesystem::create_directory(dir.file("S.obs.partial"));
    } else {
      std::filesystem::create_symlink("/dev/full", dir.file("S.obs.partial"));
    }
    run_result result = run_tarvona_binary(dir, {"s", "-S"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(mask_times(result.output), mask_times(expected.output));
    for (const char* name : {"S.usc", "S.rsc", "S.cor", "S.mns", "S.sig"}) {
      EXPECT_EQ(dir.read(name), normal.read(name)) << name;
    }
    EXPECT_EQ(std::filesystem::is_directory(dir.file("S.obs.partial")), directory);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("S.obs.partial")));
  }
}

// The whole console, whether the run completes or fails, and whether it goes
// to standard output or into a redirect file, lands on a full disk: the run
// says so on standard error and exits with 1.
TEST(UnwritableConsoleTest, FullStandardOutputIsNeverASuccess) {
  for (const std::string& data : {sound_data, std::string("1 4 \r\n")}) {
    temp_dir dir;
    dir.write("S.dat", data);
    std::string errors;
    EXPECT_EQ(run_with_output_to(dir, "/dev/full", {"s", "-S"}, &errors), 1);
    EXPECT_EQ(errors, console_failure);
    EXPECT_TRUE(dir.read("S.dat") == data);
  }
}

TEST(UnwritableConsoleTest, FullRedirectFileIsNeverASuccess) {
  for (const std::string& data : {sound_data, std::string("1 4 \r\n")}) {
    temp_dir dir;
    dir.write("S.dat", data);
    std::filesystem::create_symlink("/dev/full", dir.file("OUT.TXT"));
    run_result result = run_tarvona_binary(dir, {"s", "-S", ">out.txt"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, console_failure);
  }
}

// The control: the same runs with a console that takes everything succeed.
TEST(UnwritableConsoleTest, SoundConsoleCompletes) {
  temp_dir dir;
  dir.write("S.dat", sound_data);
  std::string errors;
  EXPECT_EQ(run_with_output_to(dir, dir.file("console.txt"), {"s", "-S"}, &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_NE(dir.read("console.txt").find("\nElapsed time "), std::string::npos);
}

}  // namespace
}  // namespace tarvona::testing
