// tarvona-export end to end on the files of real runs: every matrix file a
// run writes comes out as the CSV of its tokens (checked against a plain
// whitespace split of the file), labels are quoted where CSV needs it, the
// group-break marker is cleared, --all writes one file per matrix file, and
// every error is one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {
namespace {

run_result run_export(const temp_dir& dir, const std::vector<std::string>& arguments) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, arguments);
}

std::vector<std::string> whitespace_tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (c == ' ' || (c >= 9 && c <= 13)) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  return tokens;
}

// The CSV of a matrix file whose labels need no quotes, from its tokens: the
// counts, the column labels, then each row's label and values.
std::string csv_of_tokens(const std::string& file) {
  std::vector<std::string> tokens = whitespace_tokens(file);
  int rows = std::stoi(tokens[0]);
  int columns = std::stoi(tokens[1]);
  std::size_t at = 2;
  std::string csv;
  for (int j = 0; j < columns; ++j) csv += "," + tokens[at++];
  csv += "\n";
  for (int i = 0; i < rows; ++i) {
    std::string label = tokens[at++];
    label[0] = static_cast<char>(static_cast<unsigned char>(label[0]) & 0x7F);
    csv += label;
    for (int j = 0; j < columns; ++j) csv += "," + tokens[at++];
    csv += "\n";
  }
  return csv;
}

// A directory with the bundled survey analysed with -S: every result file
// of a principal components run with rotation and scores.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    ASSERT_EQ(0, run_tarvona_binary(dir_, {"survey", "-S"}).exit_code);
  }
  temp_dir dir_;
};

TEST_F(ExportTest, EveryMatrixFileIsItsTokensAsCsv) {
  const std::vector<std::string> files = {"SURVEY.dat", "SURVEY.mns", "SURVEY.sig", "SURVEY.cor", "SURVEY.cev",
                                          "SURVEY.uev", "SURVEY.uvs", "SURVEY.uel", "SURVEY.uet", "SURVEY.rev",
                                          "SURVEY.rvs", "SURVEY.rpt", "SURVEY.rcm", "SURVEY.uwt", "SURVEY.rwt",
                                          "SURVEY.usc", "SURVEY.rsc"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    run_result run = run_export(dir_, {file});
    EXPECT_EQ(0, run.exit_code);
    EXPECT_EQ("", run.errors);
    EXPECT_EQ(csv_of_tokens(dir_.read(file)), run.output);
  }
}

// The first row of the sorted rotated pattern carries the group-break
// marker on its first byte; the CSV shows the label as the report does.
TEST_F(ExportTest, SortedPatternLosesItsGroupBreakMarkers) {
  const std::string sorted = dir_.read("SURVEY.rvs");
  ASSERT_NE(std::string::npos, sorted.find("\r\n\xC2" "OSS "));
  run_result run = run_export(dir_, {"SURVEY.rvs"});
  EXPECT_NE(std::string::npos, run.output.find("\nBOSS,"));
  for (char c : run.output) EXPECT_EQ(0, static_cast<unsigned char>(c) & 0x80);
}

TEST_F(ExportTest, AllWritesOneFilePerMatrixFile) {
  run_result run = run_export(dir_, {"Survey.dat", "--all", "-o", "out/csv"});
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ("", run.output);
  EXPECT_EQ("Wrote out/csv/SURVEY.dat.csv: 300 rows of 12 columns.\n"
            "Wrote out/csv/SURVEY.mns.csv: 1 row of 12 columns.\n"
            "Wrote out/csv/SURVEY.sig.csv: 1 row of 12 columns.\n"
            "Wrote out/csv/SURVEY.cor.csv: 12 rows of 12 columns.\n"
            "Wrote out/csv/SURVEY.cev.csv: 4 rows of 12 columns.\n"
            "Wrote out/csv/SURVEY.uev.csv: 12 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.uvs.csv: 12 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.uel.csv: 1 row of 3 columns.\n"
            "Wrote out/csv/SURVEY.uet.csv: 1 row of 3 columns.\n"
            "Wrote out/csv/SURVEY.rev.csv: 12 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.rvs.csv: 12 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.rpt.csv: 1 row of 3 columns.\n"
            "Wrote out/csv/SURVEY.rcm.csv: 1 row of 12 columns.\n"
            "Wrote out/csv/SURVEY.uwt.csv: 12 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.rwt.csv: 12 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.usc.csv: 300 rows of 3 columns.\n"
            "Wrote out/csv/SURVEY.rsc.csv: 300 rows of 3 columns.\n",
            run.errors);
  EXPECT_EQ(csv_of_tokens(dir_.read("SURVEY.usc")), dir_.read("out/csv/SURVEY.usc.csv"));
  std::size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("out/csv"))) {
    (void)entry;
    ++written;
  }
  EXPECT_EQ(17u, written);
}

TEST_F(ExportTest, TabDelimitedFilesOfAQTypeRunWithItsMembershipFile) {
  ASSERT_EQ(0, run_tarvona_binary(dir_, {"survey", "-A"}).exit_code);
  run_result run = run_export(dir_, {"QDATA", "--all", "--delimiter", "tab"});
  EXPECT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ(0u, run.errors.find("Wrote qdata.dat.tsv: 12 rows of 300 columns.\n"));
  EXPECT_TRUE(run.errors.ends_with("Wrote membership.dat.tsv: 300 rows of 2 columns.\n"));
  std::string membership = dir_.read("membership.dat.tsv");
  EXPECT_EQ(0u, membership.find("\tURClass\tRClass\nR001\t"));
}

TEST(ExportQuotingTest, LabelsAndTokensAreQuotedWhereCsvNeedsIt) {
  temp_dir dir;
  // Labels with a comma, a quote and 12 bytes (tarvona sees 10); tokens that
  // tarvona reads by their leading number are copied whole.
  dir.write("Q.dat", "2 3 \r\na,b q\"x twelve_bytes \r\nr1 1.5x 1,5 -2 \r\n\xC2r2 0 1e-05 3 \r\n");
  run_result comma = run_binary(TARVONA_COMPANION_BINARY, dir, {"Q.dat"});
  EXPECT_EQ(0, comma.exit_code) << comma.errors;
  EXPECT_EQ(",\"a,b\",\"q\"\"x\",twelve_byt\nr1,1.5x,\"1,5\",-2\nBr2,0,1e-05,3\n", comma.output);
  run_result semicolon = run_binary(TARVONA_COMPANION_BINARY, dir, {"Q.dat", "-d", ";", "-o", "q.csv"});
  EXPECT_EQ(0, semicolon.exit_code) << semicolon.errors;
  EXPECT_EQ("", semicolon.output);
  EXPECT_EQ(";a,b;\"q\"\"x\";twelve_byt\nr1;1.5x;1,5;-2\nBr2;0;1e-05;3\n", dir.read("q.csv"));
}

TEST(ExportErrorsTest, OneLineForEachError) {
  struct error_case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string errors;
  };
  const std::string hint = "Try 'tarvona-export --help' for more information.\n";
  const error_case cases[] = {
      {{"nosuch.cor"}, 1, "tarvona-export: cannot open nosuch.cor: No such file or directory\n"},
      {{"survey.cor"}, 1,
       "tarvona-export: cannot open survey.cor: No such file or directory (tarvona names its files in upper case: "
       "SURVEY.cor)\n"},
      {{"SHORT.dat"}, 1, "tarvona-export: SHORT.dat is not a matrix file that tarvona reads\n"},
      {{"SURVEY.plt"}, 1, "tarvona-export: SURVEY.plt is the scree plot, a grid of characters, not a matrix file\n"},
      {{"SURVEY.cor", "-o", "missing/dir/x.csv"}, 1,
       "tarvona-export: cannot create missing/dir/x.csv: No such file or directory\n"},
      {{"other", "--all"}, 1,
       "tarvona-export: no files of the data set OTHER in the current directory (OTHER.dat, OTHER.cor, ...)\n"},
      {{"./survey", "--all"}, 2,
       "tarvona-export: the data set name \"./survey\" is empty before its first dot\n" + hint},
      {{}, 2, "tarvona-export: FILE is required\n" + hint},
      {{"SURVEY.cor", "-d", "ab"}, 2, "tarvona-export: --delimiter ab: give one character, or tab\n" + hint},
      {{"SURVEY.cor", "--bogus"}, 2, "tarvona-export: The following argument was not expected: --bogus\n" + hint},
  };
  temp_dir dir;
  dir.write("SURVEY.cor", "2 2 \r\na b \r\na 1 0.5 \r\nb 0.5 1 \r\n");
  dir.write("SURVEY.plt", std::string(69, ' ') + "3.0+" + std::string(65, ' '));
  dir.write("SHORT.dat", "3 2 \r\na b \r\nr1 1 2 \r\n");
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.errors);
    run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, c.arguments);
    EXPECT_EQ(c.exit_code, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(c.errors, run.errors);
  }
}

// A failed export keeps the file it would have replaced, and leaves no
// temporary file.
TEST(ExportErrorsTest, FailedExportKeepsTheOldOutput) {
  temp_dir dir;
  dir.write("SHORT.dat", "3 2 \r\na b \r\nr1 1 2 \r\n");
  dir.write("old.csv", "old\n");
  run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, {"SHORT.dat", "-o", "old.csv"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("old\n", dir.read("old.csv"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(2u, files);
}

}  // namespace
}  // namespace tarvona::testing
