// Tables of result files: column blocks, row chunks, page breaks, group
// breaks, value fields and the error messages.
#include "report/result_table.h"

#include <string>
#include <vector>

#include "report/report_fixture.h"

namespace tarvona::testing {
namespace {

using result_table_test = report_fixture;

// The words of a trace for rows first..last with this label prefix.
std::string rows_trace(const std::string& prefix, int first, int last) {
  // Joins the labels with single spaces, e.g. ("o", 2, 4) gives "o2 o3 o4"; when first is greater
  // than last the loop never runs and the result is empty.
  std::string words;
  for (int i = first; i <= last; ++i) words += (i == first ? "" : " ") + prefix + std::to_string(i);
  return words;
}

// A label whose first byte carries the group-break marker (bit 7).
std::string marked(std::string label) {
  // Sets only bit 7 of the first byte, so the label must not be empty; a byte that already has bit
  // 7 set is left as it is.
  label[0] = static_cast<char>(static_cast<unsigned char>(label[0]) | 0x80);
  return label;
}

// A file with one row prints no label column, so a block holds seven value fields of eleven
// characters instead of the six that fit beside a label.
TEST_F(result_table_test, OneRowFilePrintsValuesOnlyInBlocksOfSevenAndThree) {
  dir.write("SURVEY.mns",
            matrix_file_text(
                {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"},
                {{"Mean", {"0.5", "-1.25", "12345.678", "0", "3", "1e-06", "-1e-06", "2.5", "100", "7"}}}));
  // Starting at count 0 keeps the small table on the current page, so no page header enters the
  // expected text.
  current_report().line_count = 0;
  print_result_file(".mns", "Variable Means");

  // 12345.678 is 11 characters wide and pushes the rest of its line right.
  EXPECT_EQ(output,
            "\nVariable Means\n"
            "\n        v1         v2         v3         v4         v5         v6         v7 \n\n"
            "   0.50000   -1.25000 12345.67800    0.00000    3.00000    0.00000   -0.00000 \n"
            "\n        v8         v9        v10 \n\n"
            "   2.50000  100.00000    7.00000 \n");
  // Counted from the output: 2 title lines, then for each block 3 header lines and 1 value line,
  // so 2 + 4 + 4 = 10.
  EXPECT_EQ(current_report().line_count, 10);
}

// The expected value at row i, column j of the numbered file is i + j/100, e.g. 2.03 for o2 under
// c3, and seven columns split into blocks c1-c6 and c7.
TEST_F(result_table_test, RowsPrintWithLabelsInBlocksOfSixAndValuesMatchPrintf) {
  dir.write("SURVEY.cor", numbered_file_text(3, 7));
  current_report().line_count = 0;
  print_result_file(".cor", "Correlation Matrix");

  // Eleven leading spaces stand over the label column, which is a ten-character label field plus a
  // separating space.
  std::string header =
      std::string(11, ' ') + "        c1         c2         c3         c4         c5         c6 \n";
  std::string expected = "\nCorrelation Matrix\n\n" + header + "\n";
  for (int i = 1; i <= 3; ++i) {
    // "o1" plus nine spaces fills the same eleven columns as the header's leading spaces; this
    // padding only fits the one-digit labels used here.
    expected += "o" + std::to_string(i) + "         ";
    expected += value_fields({i + 0.01, i + 0.02, i + 0.03, i + 0.04, i + 0.05, i + 0.06}) + "\n";
  }
  // The second block holds only c7 and repeats its empty line, header and empty line before the
  // rows.
  expected += "\n" + std::string(11, ' ') + "        c7 \n\n";
  for (int i = 1; i <= 3; ++i)
    expected += "o" + std::to_string(i) + "         " + value_fields({i + 0.07}) + "\n";
  EXPECT_EQ(output, expected);
}

// Labels longer than ten characters keep their first ten: the column label is right-aligned and
// the row label left-aligned, and the eleventh column stays a space.
TEST_F(result_table_test, LongLabelsAreCutAndFillTheirFields) {
  dir.write("SURVEY.cor",
            matrix_file_text({"abcdefghijKLM", "b"}, {{"rowlabel12345", {"1", "2"}}, {"r", {"3", "4"}}}));
  current_report().line_count = 0;
  print_result_file(".cor", "T");
  EXPECT_NE(output.find("\n           abcdefghij          b \n"), std::string::npos) << output;
  EXPECT_NE(output.find("\nrowlabel12    1.00000    2.00000 \n"), std::string::npos) << output;
  EXPECT_NE(output.find("\nr             3.00000    4.00000 \n"), std::string::npos) << output;
}

// The page holds 55 lines: page 1 takes 2 title lines, two full blocks of 3 + 20 lines and the c13
// header with o1-o4, so 2 + 23 + 23 + 3 + 4 = 55.
TEST_F(result_table_test, TwentyByThirteenAlwaysStartsOnANewPageAndBreaksInItsLastBlock) {
  dir.write("SURVEY.cor", numbered_file_text(20, 13));
  // Even a page that was just broken (count 0) cannot hold its 72 lines.
  current_report().line_count = 0;
  print_result_file(".cor", "Correlation Matrix");

  std::string expected = "P1 _ T:Correlation Matrix _ Hc1 _ " + rows_trace("o", 1, 20) + " _ Hc7 _ " +
                         rows_trace("o", 1, 20) + " _ Hc13 _ " + rows_trace("o", 1, 4) + " P2 _ Hc13 _ " +
                         rows_trace("o", 5, 20);
  EXPECT_EQ(trace_of(output, {"Correlation Matrix"}), expected);
  // After the second page header, the c13 column header is repeated (3 lines) and rows o5-o20
  // follow (16 lines).
  EXPECT_EQ(current_report().line_count, 3 + 16);
  EXPECT_EQ(current_report().page_number, 2);
  // Row 5 of the last block shows the column-13 value 5.13 on the second page.
  EXPECT_NE(output.find("\no5         " + value_fields({5.13}) + "\n"), std::string::npos);
}

struct page_fit_case {
  int line_count;
  bool new_page;
};

class page_fit_test : public report_fixture, public ::testing::WithParamInterface<page_fit_case> {};

// A 5 x 6 table needs 11 lines: it stays on the page while 11 remain.
TEST_P(page_fit_test, FiveBySixStartsOnTheCurrentPageOnlyWhenItFits) {
  // Five rows and six columns make one block: 2 title lines, 3 header lines and 5 rows, which is
  // the 10 added to the count.
  dir.write("SURVEY.cor", numbered_file_text(5, 6));
  current_report().line_count = GetParam().line_count;
  print_result_file(".cor", "Correlation Matrix");
  EXPECT_EQ(output.find('\f') != std::string::npos, GetParam().new_page) << output;
  // After a break the count holds only the table's 10 lines; otherwise they are added to the
  // starting count.
  EXPECT_EQ(current_report().line_count, GetParam().new_page ? 10 : GetParam().line_count + 10);
}

// The cases meet at the edge: 43 + 11 = 54 stays on the page, while 44 + 11 = 55 already starts a
// new one.
INSTANTIATE_TEST_SUITE_P(line_counts, page_fit_test,
                         ::testing::Values(page_fit_case{0, false}, page_fit_case{43, false},
                                           page_fit_case{44, true}, page_fit_case{54, true},
                                           page_fit_case{55, true}));

TEST_F(result_table_test, EmptyFilesPrintNothingNotEvenTheTitle) {
  // Zero columns, zero rows and both zero: each header is followed only by its label lines, and no
  // values are read.
  for (const char* text : {"0 3 \r\nc1 c2 c3 \r\n", "3 0 \r\n\r\nr1 \r\nr2 \r\nr3 \r\n", "0 0 \r\n"}) {
    dir.write("SURVEY.cor", text);
    // A nonzero starting count shows that an empty file also leaves the count alone.
    current_report().line_count = 30;
    print_result_file(".cor", "Correlation Matrix");
    EXPECT_EQ(output, "") << text;
    EXPECT_EQ(current_report().line_count, 30);
  }
}

// Rows are read in chunks: the first chunk has 49 rows, later ones 50, and the last takes what is
// left (100-120). Every chunk prints all of its column blocks before the next chunk is read.
TEST_F(result_table_test, LongFilePrintsChunkByChunkEachInAllItsBlocks) {
  dir.write("SURVEY.rsc", numbered_file_text(120, 14));
  print_result_file(".rsc", "Rotated Factor Scores");

  // Rows 1-49 (the first chunk shares its page with the title), 50-99, then
  // 100-120; each chunk prints blocks c1-c6, c7-c12 and c13-c14.
  std::string expected = "P1 _ T:Rotated Factor Scores _ Hc1 _ " + rows_trace("o", 1, 49) +  //
                         " P2 _ Hc7 _ " + rows_trace("o", 1, 49) +                           //
                         " P3 _ Hc13 _ " + rows_trace("o", 1, 49) +                          //
                         " P4 _ Hc1 _ " + rows_trace("o", 50, 99) +                          //
                         " P5 _ Hc7 _ " + rows_trace("o", 50, 99) +                          //
                         " P6 _ Hc13 _ " + rows_trace("o", 50, 99) +                         //
                         " P7 _ Hc1 _ " + rows_trace("o", 100, 120) +                        //
                         " _ Hc7 _ " + rows_trace("o", 100, 120) +                           //
                         " _ Hc13 _ " + rows_trace("o", 100, 103) +                          //
                         " P8 _ Hc13 _ " + rows_trace("o", 104, 120);
  EXPECT_EQ(trace_of(output, {"Rotated Factor Scores"}), expected);
  // Row 120's last block holds c13 and c14; "o120" is padded with seven spaces to the
  // eleven-column label field.
  EXPECT_NE(output.find("\no120       " + value_fields({120.13, 120.14}) + "\n"), std::string::npos);
}

TEST_F(result_table_test, ContinuousReportHasNoPageHeadersAndOneColumnHeaderPerBlock) {
  // With continuous output no form feed or page header appears, and a block's column header is
  // never repeated inside the block, so the last chunk's c13 block stays whole.
  settings().continuous_report = true;
  dir.write("SURVEY.rsc", numbered_file_text(120, 14));
  print_result_file(".rsc", "Rotated Factor Scores");

  EXPECT_EQ(output.find('\f'), std::string::npos);
  std::string expected = "_ T:Rotated Factor Scores _ Hc1 _ " + rows_trace("o", 1, 49) + " _ Hc7 _ " +
                         rows_trace("o", 1, 49) + " _ Hc13 _ " + rows_trace("o", 1, 49) + " _ Hc1 _ " +
                         rows_trace("o", 50, 99) + " _ Hc7 _ " + rows_trace("o", 50, 99) + " _ Hc13 _ " +
                         rows_trace("o", 50, 99) + " _ Hc1 _ " + rows_trace("o", 100, 120) + " _ Hc7 _ " +
                         rows_trace("o", 100, 120) + " _ Hc13 _ " + rows_trace("o", 100, 120);
  EXPECT_EQ(trace_of(output, {"Rotated Factor Scores"}), expected);
}

// Var1 and Var4 carry the marker, so the six rows form the groups Var1-Var3 and Var4-Var6.
std::string sorted_pattern_text() {
  return matrix_file_text({"Factor1", "Factor2"}, {{marked("Var1"), {"0.9", "0.1"}},
                                                   {"Var2", {"0.7", "0.3"}},
                                                   {"Var3", {"-0.95", "0.2"}},
                                                   {marked("Var4"), {"0.2", "-0.8"}},
                                                   {"Var5", {"0.1", "0.6"}},
                                                   {"Var6", {"0", "0.5"}}});
}

TEST_F(result_table_test, GroupBreaksShowAsEmptyLinesAndTheMarkerIsNeverPrinted) {
  dir.write("SURVEY.uvs", sorted_pattern_text());
  current_report().line_count = 0;
  print_result_file(".uvs", "Unrotated Solution: Factor Pattern");

  // The empty line under the header is the first group's break, so the
  // header prints two lines and still counts three.
  EXPECT_EQ(output,
            "\nUnrotated Solution: Factor Pattern\n"
            "\n              Factor1    Factor2 \n"
            "\nVar1          0.90000    0.10000 \n"
            "Var2          0.70000    0.30000 \n"
            "Var3         -0.95000    0.20000 \n"
            "\nVar4          0.20000   -0.80000 \n"
            "Var5          0.10000    0.60000 \n"
            "Var6          0.00000    0.50000 \n");
  // Two title lines, three header lines, six rows and one line for each of the two group breaks.
  EXPECT_EQ(current_report().line_count, 2 + 3 + 6 + 2);
}

TEST_F(result_table_test, WithGroupBreaksOffTheMarkedLabelsStillPrintWithoutTheMarker) {
  // With group breaks off, the header prints its own third empty line and the marked rows get no
  // empty line before them.
  settings().group_breaks = false;
  dir.write("SURVEY.uvs", sorted_pattern_text());
  current_report().line_count = 0;
  print_result_file(".uvs", "Unrotated Solution: Factor Pattern");

  EXPECT_EQ(output,
            "\nUnrotated Solution: Factor Pattern\n"
            "\n              Factor1    Factor2 \n\n"
            "Var1          0.90000    0.10000 \n"
            "Var2          0.70000    0.30000 \n"
            "Var3         -0.95000    0.20000 \n"
            "Var4          0.20000   -0.80000 \n"
            "Var5          0.10000    0.60000 \n"
            "Var6          0.00000    0.50000 \n");
  // Only the title, the header and the six rows count, because no group-break lines are printed.
  EXPECT_EQ(current_report().line_count, 2 + 3 + 6);
}

TEST_F(result_table_test, APageBrokenAfterTheLastRowGetsNoColumnHeader) {
  dir.write("SURVEY.uvs", sorted_pattern_text());
  // The table's 12 lines fit exactly; its two group breaks do not count in
  // the page-fit test, so the last row overflows the page.
  current_report().line_count = 42;
  // The 12 lines the page-fit test asks for make 42 + 12 = 54, so the table starts here. Its
  // printed lines (2 + 3 + 6 + 2 breaks = 13) fill the page to 55 right after Var6.
  print_result_file(".uvs", "P");
  EXPECT_EQ(trace_of(output, {"P"}), "_ T:P _ HFactor1 _ Var1 Var2 Var3 _ Var4 Var5 Var6 P1");
  // The page break after Var6 leaves the count at 0 and prints no column header, since no row
  // follows.
  EXPECT_EQ(current_report().line_count, 0);
}

std::string long_pattern_text() {
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  for (int i = 1; i <= 52; ++i) {
    // Only g1 and g49 are marked: g1 opens the first group, and g49, the last row of the 49-row
    // first chunk, opens the second group.
    std::string label = (i == 1 || i == 49) ? marked("g" + std::to_string(i)) : "o" + std::to_string(i);
    rows.push_back({label, {"0.5", "0.25"}});
  }
  return matrix_file_text({"c1", "c2"}, rows);
}

TEST_F(result_table_test, AGroupBreakThatFillsThePageStartsTheNextOneWithTheGroup) {
  dir.write("SURVEY.rvs", long_pattern_text());
  print_result_file(".rvs", "R");
  // The empty line before g49 is line 55: the page breaks there, and g49
  // follows the repeated column header line directly.
  EXPECT_EQ(trace_of(output, {"R"}),
            "P1 _ T:R _ Hc1 _ g1 " + rows_trace("o", 2, 48) + " _ P2 _ Hc1 g49 _ Hc1 _ o50 o51 o52");
}

TEST_F(result_table_test, WithoutGroupBreaksTheSamePatternFillsItsFirstPageExactly) {
  settings().group_breaks = false;
  dir.write("SURVEY.rvs", long_pattern_text());
  print_result_file(".rvs", "R");
  // Without the empty line before g49, that row fits on page 1 and the page breaks after it.
  EXPECT_EQ(trace_of(output, {"R"}),
            "P1 _ T:R _ Hc1 _ g1 " + rows_trace("o", 2, 48) + " g49 P2 _ Hc1 _ o50 o51 o52");
}

TEST_F(result_table_test, RawDataLabelsWithBitSevenAreGroupBreaksToo) {
  // The label's first byte already has bit 7 set, so the row counts as a group break although no
  // marker was added.
  dir.write("SURVEY.dat",
            matrix_file_text({"x", "y"}, {{"a", {"1", "2"}}, {"\xC3\xA9t\xC3\xA9", {"3", "4"}}}));
  current_report().line_count = 0;
  print_result_file(".dat", "Raw Data Matrix");
  // Only the first byte loses bit 7 (0xC3 becomes 0x43, "C"); later bytes keep theirs. The
  // five-byte label is padded to eleven columns, and the empty line before it is the group break.
  EXPECT_NE(output.find("\n\nC\xA9t\xC3\xA9         3.00000    4.00000 \n"), std::string::npos) << output;
}

TEST_F(result_table_test, ACompleteNameIsUsedAsItStands) {
  dir.write("membership.dat", numbered_file_text(2, 2, "m"));
  current_report().line_count = 0;
  // A name that starts with a dot is joined to the run's base name (SURVEY here); this one has no
  // leading dot and is opened as written.
  print_result_file("membership.dat", "Classification Results");
  EXPECT_EQ(trace_of(output, {"Classification Results"}), "_ T:Classification Results _ Hc1 _ m1 m2");
}

struct table_error_case {
  // Used only as the suffix of each generated test name, through the name function of the
  // instantiation.
  const char* name;
  const char* content;  // nullptr: no file
  const char* message;
};

class table_error_test : public report_fixture, public ::testing::WithParamInterface<table_error_case> {};

TEST_P(table_error_test, EndsTheRunWithTheFileNamed) {
  const table_error_case& test = GetParam();
  // With no content the file is never written, which gives the open failure.
  if (test.content) dir.write("SURVEY.cor", test.content);
  current_report().line_count = 0;
  EXPECT_EQ(exit_code_of([] { print_result_file(".cor", "Correlation Matrix"); }), 1);
  // The message names the file in upper case after the fatal-error banner, and the run ends with
  // exit code 1.
  EXPECT_EQ(output, std::string("\n<<**** FATAL ERROR ****>>\n") + test.message + " SURVEY.COR\n");
}

INSTANTIATE_TEST_SUITE_P(
    files, table_error_test,
    ::testing::Values(
        table_error_case{"missing", nullptr, "PRINT RESULTS: CANNOT OPEN DATA FILE"},
        table_error_case{"empty", "", "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"row_count_at_end_of_file", "3", "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"no_column_count", "3 \r\n", "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"short_column_labels", "2 3 \r\nc1 c2 \r\n",
                         "PRINT RESULTS: ERROR IN RAW DATA FILE"},
        table_error_case{"short_row", "2 3 \r\nc1 c2 c3 \r\nr1 1 2 3 \r\nr2 1 2 \r\n",
                         "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"missing_row_label", "2 3 \r\nc1 c2 c3 \r\nr1 1 2 3 \r\n",
                         "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"last_value_at_end_of_file", "2 3 \r\nc1 c2 c3 \r\nr1 1 2 3 \r\nr2 1 2 3",
                         "PRINT RESULTS: ERROR IN DATA FILE"},
        // A damaged header: negative counts are refused, and a column count
        // the file cannot hold fails on its labels before the chunk is sized.
        table_error_case{"negative_rows", "-2 3 \r\nc1 c2 c3 \r\n", "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"negative_columns", "2 -3 \r\nc1 c2 c3 \r\n", "PRINT RESULTS: ERROR IN DATA FILE"},
        table_error_case{"huge_column_count", "2 2000000000 \r\nc1 c2 c3 \r\n",
                         "PRINT RESULTS: ERROR IN RAW DATA FILE"}),
    [](const ::testing::TestParamInfo<table_error_case>& info) { return std::string(info.param.name); });

// The header claims 70 rows but the file holds 60: the first chunk of 49 prints, then reading the
// 50-row second chunk fails before any of it is printed.
TEST_F(result_table_test, AFileThatEndsEarlyKeepsTheChunksPrintedBeforeIt) {
  std::string text = numbered_file_text(60, 2);
  // Dropping the first two characters replaces the two-digit row count "60" at the start of the
  // generated text.
  dir.write("SURVEY.cor", "70" + text.substr(2));
  current_report().line_count = 0;
  EXPECT_EQ(exit_code_of([] { print_result_file(".cor", "Correlation Matrix"); }), 1);
  EXPECT_NE(output.find("\no49  "), std::string::npos);
  EXPECT_EQ(output.find("\no50  "), std::string::npos);
  // The error banner directly follows o49's line, showing that no partial second chunk reaches the
  // output.
  EXPECT_TRUE(
      output.ends_with("o49        " + value_fields({49.01, 49.02}) +
                       "\n\n<<**** FATAL ERROR ****>>\nPRINT RESULTS: ERROR IN DATA FILE SURVEY.COR\n"))
      << output;
}

}  // namespace
}  // namespace tarvona::testing
