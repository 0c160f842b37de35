// Redirection of the console into a file: the two forms of the target, fatal
// messages after and before the redirection, and output that cannot be
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/driver_transcript.h"

namespace tarvona::testing {
namespace {

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class DriverRedirectionTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.copy_fixture("driver_small.dat", "SMALL.dat"); }

  /// The masked transcript of the same run on standard output, with the
  /// command line it would show with `shown` as its arguments.
  std::string plain_transcript(const std::string& shown) {
    run_result plain = run_tarvona_binary(dir, {"small"});
    EXPECT_EQ(plain.exit_code, 0);
    return replace_once(mask_times(plain.output), "Command Line           SMALL \n",
                        "Command Line           " + shown + "\n");
  }

  temp_dir dir;
};

// Everything, the report included, lands in the file and nothing on standard
// output; the joined target was upper-cased with its argument.
TEST_F(DriverRedirectionTest, JoinedTargetIsUpperCased) {
  std::string expected = plain_transcript("SMALL >OUT.TXT ");
  run_result result = run_tarvona_binary(dir, {"small", ">out.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(dir.exists("out.txt"));
  EXPECT_EQ(mask_times(dir.read("OUT.TXT")), expected);
}

// A separate target is used as typed, but shown upper-cased.
TEST_F(DriverRedirectionTest, SeparateTargetIsUsedAsTyped) {
  std::string expected = plain_transcript("SMALL > OUT.TXT ");
  run_result result = run_tarvona_binary(dir, {"small", ">", "out.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(dir.exists("OUT.TXT"));
  EXPECT_EQ(mask_times(dir.read("out.txt")), expected);
}

TEST_F(DriverRedirectionTest, FatalMessageAfterRedirectionLandsInTheFile) {
  run_result result = run_tarvona_binary(dir, {">out.txt", "survey"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read("OUT.TXT"), fatal_lines("INITIALIZATION: CANNOT OPEN RAW DATA FILE", "SURVEY.DAT"));
}

// The second target is never created, and the message names it.
TEST_F(DriverRedirectionTest, SecondRedirectionIsRefused) {
  run_result result = run_tarvona_binary(dir, {"small", ">out.txt", ">", "other.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read("OUT.TXT"), fatal_lines("INITIALIZATION: COULD NOT OPEN", "OTHER.TXT"));
  EXPECT_FALSE(dir.exists("other.txt"));
}

TEST_F(DriverRedirectionTest, UnopenableTargetIsReportedOnStandardOutput) {
  run_result result = run_tarvona_binary(dir, {"small", ">no_such_folder/out.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, fatal_lines("INITIALIZATION: COULD NOT OPEN", "NO_SUCH_FOLDER/OUT.TXT"));
}

// Arguments after the failing one are not looked at: no file is created.
TEST_F(DriverRedirectionTest, FatalBeforeRedirectionGoesToStandardOutput) {
  run_result result = run_tarvona_binary(dir, {"small", "-TX", ">out.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, fatal_lines("INITIALIZATION: UNKNOWN ANALYSIS TYPE", ""));
  EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// A console that cannot be written must not end as a success.
TEST_F(DriverRedirectionTest, UnwritableConsoleEndsWithExitCodeOne) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  run_result result = run_tarvona_binary(dir, {"small", ">", "/dev/full"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "tarvona: the console output could not be written completely\n");
}

}  // namespace
}  // namespace tarvona::testing
