// The command line of tarvona-import: usage errors exit 2 with one line and
// the hint to --help, --help and --version exit 0, and an input that cannot
// be opened is an error of its own (exit 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_run.h"

namespace tarvona::testing {
namespace {

// Every usage case expects this line right after its one-line message on the error stream, so a
// usage error always fills exactly two lines there.
const std::string hint = "Try 'tarvona-import --help' for more information.\n";

// Each case pairs the arguments with the message that follows the "tarvona-import: " prefix. The
// long name is 196 bytes, one more than the 195 the message allows.
TEST(ImportUsageTest, UsageErrors) {
  struct usage_case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const usage_case cases[] = {
      {{}, "INPUT is required"},
      {{"input.csv"}, "DATASET is required"},
      {{"input.csv", "t", "extra"}, "The following argument was not expected: extra"},
      {{"input.csv", "t", "--bogus"}, "The following argument was not expected: --bogus"},
      {{"input.csv", "t", "--missing", "sometimes"}, "--missing: sometimes not in {listwise,mean,refuse,keep}"},
      {{"input.csv", "t", "--na"}, "--na: 1 required TEXT missing"},
      {{"input.csv", "t", "--columns", "x", "--exclude", "y"}, "--columns excludes --exclude"},
      {{"input.csv", "t", "--delimiter", "ab"}, "--delimiter ab: give one character, or tab"},
      {{"input.csv", "t", "--delimiter", "\""}, "--delimiter \": give one character, or tab"},
      {{"-", "t", "--missing", "mean"}, "--missing mean reads the input twice, so it needs a file, not standard input"},
      {{"input.csv", ".dat"}, "the data set name \".dat\" is empty before its first dot"},
      {{"input.csv", "data/set"},
       "the data set name \"data/set\" names a directory; tarvona reads data sets in the current directory"},
      {{"input.csv", ">x"}, "the data set name \">x\" begins with '>', which tarvona reads as an option or a redirection"},
      {{"input.csv", std::string(196, 'a')},
       "the data set name \"" + std::string(196, 'a') + "\" is longer than the 195 bytes tarvona accepts"},
  };
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.message);
    temp_dir dir;
    // The input file exists in every case, even the one with no arguments. Each failure therefore
    // comes from the arguments alone and never from an input that cannot be opened, which exits 1
    // rather than 2.
    dir.write("input.csv", "x,y\n1,2\n");
    import_run run = run_import_in(dir, c.arguments);
    EXPECT_EQ(2, run.exit_code);
    // A usage error prints nothing on standard output and writes no data set.
    EXPECT_EQ("", run.output);
    EXPECT_EQ("tarvona-import: " + c.message + "\n" + hint, run.errors);
    EXPECT_FALSE(run.written);
  }
}

TEST(ImportUsageTest, HelpAndVersion) {
  temp_dir dir;
  import_run help = run_import_in(dir, {"--help"});
  EXPECT_EQ(0, help.exit_code);
  // Help is checked by substrings, the usage line and each option name, so rewording the help text
  // does not break the test as long as every option is still named.
  EXPECT_NE(std::string::npos, help.output.find("Usage: tarvona-import [OPTIONS] INPUT DATASET\n"));
  for (const char* option : {"--delimiter", "--decimal-comma", "--id", "--columns", "--exclude", "--na", "--missing",
                             "--force", "--version"}) {
    EXPECT_NE(std::string::npos, help.output.find(option)) << option;
  }
  import_run version = run_import_in(dir, {"--version"});
  EXPECT_EQ(0, version.exit_code);
  EXPECT_EQ("tarvona-import (Tarvona) 1.0\n", version.output);
}

TEST(ImportUsageTest, InputThatCannotBeOpened) {
  temp_dir dir;
  import_run run = run_import_in(dir, {"nosuch.csv", "t"});
  EXPECT_EQ(1, run.exit_code);
  // Exit 1, not 2: a missing input is not a usage error and gets no hint line. The message ends
  // with the system's text for the failed open.
  EXPECT_EQ("tarvona-import: cannot open nosuch.csv: No such file or directory\n", run.errors);
  EXPECT_FALSE(run.written);
}

TEST(ImportUsageTest, StandardInputAndTheNameAsTarvonaGivesIt) {
  temp_dir dir;
  // The binary runs directly with "-" as input and the CSV on standard input. The data set name
  // "My.Data.csv" gives MY.dat, cut at the first dot and upper-cased. The run report goes to the
  // error stream, not to standard output.
  run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, {"-", "My.Data.csv"}, "a,b\n1,2\n3,4\n");
  EXPECT_EQ(0, run.exit_code) << run.errors;
  EXPECT_TRUE(dir.exists("MY.dat"));
  EXPECT_EQ("Read standard input: 2 rows of 2 columns (delimiter comma, detected; decimal point).\n"
            "Observation labels: O1, O2, ... by data row (no id column).\n"
            "Missing values: none.\n"
            "Wrote MY.dat: 2 observations of 2 variables.\n"
            "Next: tarvona MY\n",
            run.errors);
}

}  // namespace
}  // namespace tarvona::testing
