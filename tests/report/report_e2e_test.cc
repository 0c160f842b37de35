// Whole reports through the real binary: the report printed after the
// analysis log must show exactly the result files that the run left behind.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_fixture.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// A result file read with plain stream extraction, independently of the
// program's token reader.
struct table_file {
  std::vector<std::string> columns;
  std::vector<std::string> row_labels;
  std::vector<std::vector<double>> rows;
};

// Expects the two counts first, then the column labels, then for each row a label and exactly cols
// value tokens. Everything is split on whitespace, so CR LF line ends do not matter. Each value
// goes through strtod, so a token that is not a number reads as 0. With no header, rows and cols
// stay 0 and the table comes back empty.
table_file read_table(const std::string& text) {
  std::istringstream in(text);
  int rows = 0;
  int cols = 0;
  in >> rows >> cols;
  table_file table;
  table.columns.resize(static_cast<std::size_t>(cols));
  for (std::string& label : table.columns) in >> label;
  for (int i = 0; i < rows; ++i) {
    std::string label;
    in >> label;
    table.row_labels.push_back(label);
    std::vector<double> values(static_cast<std::size_t>(cols));
    for (double& value : values) {
      std::string token;
      in >> token;
      value = std::strtod(token.c_str(), nullptr);
    }
    table.rows.push_back(values);
  }
  return table;
}

// The table as the report prints one that fits on the current page.
std::string expected_table(const std::string& title, const table_file& table) {
  // Row labels are printed only for tables with more than one row. Both layouts fill 77 columns:
  // 11 label columns plus 6 fields of 11, or 7 fields of 11 without labels.
  bool labels_shown = table.rows.size() > 1;
  std::size_t per_block = labels_shown ? 6 : 7;
  // A label whose first byte has the high bit set marks a row preceded by a blank line; the bit is
  // cleared before the label is printed.
  auto marked = [](const std::string& label) { return (static_cast<unsigned char>(label[0]) & 0x80) != 0; };
  std::string text = "\n" + title + "\n";
  char field[64];
  // Columns go out in blocks of per_block, each with its own header line and all the rows; with
  // labels, 9 columns give blocks 0-5 and 6-8.
  for (std::size_t first = 0; first < table.columns.size(); first += per_block) {
    std::size_t end = std::min(first + per_block, table.columns.size());
    text += labels_shown ? "\n" + std::string(11, ' ') : "\n";
    for (std::size_t j = first; j < end; ++j) {
      std::snprintf(field, sizeof field, "%10s ", table.columns[j].c_str());
      text += field;
    }
    text += "\n";
    // The blank line after the header is left out when the first row is marked, since that row
    // brings its own blank line.
    if (!(labels_shown && marked(table.row_labels[0]))) text += "\n";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      if (labels_shown) {
        std::string label = table.row_labels[i];
        if (marked(label)) {
          text += "\n";
          label[0] = static_cast<char>(label[0] & 0x7F);
        }
        std::snprintf(field, sizeof field, "%-10s ", label.c_str());
        text += field;
      }
      // Only this block's slice of the row, columns first to end - 1, is formatted.
      text += value_fields(std::vector<double>(table.rows[i].begin() + static_cast<long>(first),
                                               table.rows[i].begin() + static_cast<long>(end)));
      text += "\n";
    }
  }
  return text;
}

std::string expected_scree(const std::string& plot) {
  std::string text = "\nUnrotated Solution: Scree Plot\n\n";
  // The plot file holds 26 rows of 69 bytes with no line ends, so each row is cut by position and
  // given one; with the title and its blank lines this makes the 29-line section.
  for (std::size_t y = 0; y < 26; ++y) text += plot.substr(y * 69, 69) + "\n";
  return text;
}

// The report: everything after the elapsed-time line.
std::string report_of(const std::string& transcript) {
  // Returns an empty string when the log has no elapsed-time line; otherwise the report starts
  // right after that line's line end.
  std::size_t elapsed = transcript.find("Elapsed time ");
  if (elapsed == std::string::npos) return "";
  return transcript.substr(transcript.find('\n', elapsed) + 1);
}

class report_e2e_test : public ::testing::Test {
 protected:
  // Each test runs the binary on its own copy of the survey data, named SURVEY.dat in the
  // temporary directory.
  void SetUp() override { dir.copy_fixture("report_survey.dat", "SURVEY.dat"); }
  temp_dir dir;
};

TEST_F(report_e2e_test, DefaultRunPrintsTheFilesItWroteOnTwoPages) {
  // The base name is passed in lower case, yet the title and every result file read below use
  // SURVEY.
  run_result run = run_tarvona_binary(dir, {"survey"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Page 1 holds 21 table lines, so the 29 lines of the scree plot still
  // fit; the eigenvalue table needs 10 of the 4 left and opens page 2.
  std::string title = "Principal Components Analysis of SURVEY Data";
  // Each expected table is rebuilt from the result file the run wrote, so the test checks layout
  // and page breaks against the program's own numbers; the trailing form feed closes the last
  // page.
  std::string expected =
      page_header_text(title, 1) + expected_table("Variable Means", read_table(dir.read("SURVEY.mns"))) +
      expected_table("Unadjusted Standard Deviations", read_table(dir.read("SURVEY.sig"))) +
      expected_table("Correlation Matrix", read_table(dir.read("SURVEY.cor"))) +
      expected_scree(dir.read("SURVEY.plt")) + page_header_text(title, 2) +
      expected_table("Unrotated Solution: Eigenvalues", read_table(dir.read("SURVEY.cev"))) +
      expected_table("Unrotated Solution: Factor Pattern", read_table(dir.read("SURVEY.uvs"))) + "\f";
  EXPECT_EQ(report_of(mask_times(run.output)), expected);
  // In the log itself, the masked elapsed line is followed at once by the form feed of the page 1
  // header.
  EXPECT_NE(mask_times(run.output).find("Elapsed time N.00 seconds\n\f"), std::string::npos);
}

TEST_F(report_e2e_test, ScoringRunPaginatesEverySection) {
  run_result run = run_tarvona_binary(dir, {"SURVEY", "-S", "-PS"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> expected = {"P1",
                                       "Variable Means",
                                       "Unadjusted Standard Deviations",
                                       "Correlation Matrix",
                                       "Unrotated Solution: Scree Plot",
                                       "P2",
                                       "Unrotated Solution: Eigenvalues",
                                       "Unrotated Solution: Factor Pattern",
                                       "Rotated Solution: Percentage Communalities",
                                       "Rotated Solution: Percentages of Variance Accounted For",
                                       "Rotated Solution: Factor Pattern",
                                       "P3",
                                       "Unrotated Scoring Weights",
                                       "Rotated Scoring Weights",
                                       "Unrotated Factor Scores",
                                       "P4",
                                       "Rotated Factor Scores"};
  std::string report = report_of(run.output);
  // The outline checks only page breaks and section order; the full text is compared for the last
  // section alone.
  EXPECT_EQ(outline_of(report, section_titles), expected);
  // The last page ends with the rotated scores and the form feed.
  table_file scores = read_table(dir.read("SURVEY.rsc"));
  EXPECT_TRUE(report.ends_with(expected_table("Rotated Factor Scores", scores) + "\f"));
}

TEST_F(report_e2e_test, ContinuousImageRunIntoARedirectFileHasNoFormFeed) {
  run_result run = run_tarvona_binary(dir, {"SURVEY", "-TI", "-C", ">report.txt"});
  ASSERT_EQ(run.exit_code, 0);
  // With the redirect nothing reaches the captured console. The transcript, log included, is in
  // the file, which is read back under its upper-case name.
  EXPECT_EQ(run.output, "");
  std::string report = report_of(dir.read("REPORT.TXT"));
  // With no form feed anywhere, the outline holds titles only, and the report ends with the
  // pattern table and no closing form feed.
  EXPECT_EQ(report.find('\f'), std::string::npos);
  EXPECT_EQ(
      outline_of(report, section_titles),
      (std::vector<std::string>{"Variable Means", "Unadjusted Standard Deviations", "Correlation Matrix",
                                "Image Covariance Matrix", "Unrotated Solution: Scree Plot",
                                "Unrotated Solution: Eigenvalues", "Unrotated Solution: Factor Pattern"}));
  EXPECT_TRUE(report.ends_with(
      expected_table("Unrotated Solution: Factor Pattern", read_table(dir.read("SURVEY.uvs")))));
}

TEST_F(report_e2e_test, PrincipalFactorsRunShowsItsCommunalities) {
  run_result run = run_tarvona_binary(dir, {"SURVEY", "-TF", "-H", "-PM-C-P-"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::string report = report_of(run.output);
  EXPECT_EQ(outline_of(report, section_titles),
            (std::vector<std::string>{"P1", "Initial Communality Estimates", "Initial Eigenvalues",
                                      "Final Communality Estimates", "Unrotated Solution: Eigenvalues",
                                      "Unrotated Solution: Factor Pattern"}));
  // The final communalities are searched for anywhere in the report, not at a fixed place.
  EXPECT_NE(report.find(expected_table("Final Communality Estimates", read_table(dir.read("SURVEY.fce")))),
            std::string::npos);
}

TEST_F(report_e2e_test, QTypeClassificationRunPrintsTheTransposedDataAndTheMembership) {
  run_result run = run_tarvona_binary(dir, {"SURVEY", "-A", "-PD"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::string report = report_of(run.output);
  // This report opens with the raw data table, read here from qdata.dat rather than from a SURVEY
  // file.
  EXPECT_TRUE(report.starts_with(page_header_text("Q-type Principal Components Analysis of SURVEY Data", 1) +
                                 expected_table("Raw Data Matrix", read_table(dir.read("qdata.dat")))))
      << report;
  std::vector<std::string> outline = outline_of(report, section_titles);
  // Guards back(), which must not be called on an empty vector.
  ASSERT_FALSE(outline.empty());
  EXPECT_EQ(outline.back(), "Classification Results");
  // The membership table comes from membership.dat and ends the last page.
  EXPECT_TRUE(report.ends_with(
      expected_table("Classification Results", read_table(dir.read("membership.dat"))) + "\f"));
}

}  // namespace
}  // namespace tarvona::testing
