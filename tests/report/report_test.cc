// Report assembly: which sections print, in which order, the scree plot page
// and the closing form feed.
#include "report/report.h"

#include <string>
#include <vector>

#include "report/report_fixture.h"
#include "report/scree_page.h"

namespace tarvona::testing {
namespace {

// 26 rows of 69 characters, each row a different letter, one row of blanks.
std::string plot_text() {
  // With no line ends the plot is one run of 1794 bytes, so the reader must cut rows by position.
  std::string text;
  for (int y = 0; y < 26; ++y) text += std::string(69, y == 25 ? ' ' : static_cast<char>('A' + y));
  return text;
}

class report_test : public report_fixture {
 protected:
  // Every file the report can print, each a 2 x 2 table whose first row
  // label names the file, so a trace shows which file a section came from.
  void write_all_result_files() {
    // Each of these 19 files gets its extension as its first row label, so SURVEY.cor yields the
    // row "cor".
    for (const char* extension : {"dat", "mns", "sig", "cor", "cov", "ice", "iev", "fce", "cev", "uev", "uvs",
                                  "rcm", "rpt", "rev", "rvs", "uwt", "rwt", "usc", "rsc"}) {
      dir.write(std::string("SURVEY.") + extension,
                matrix_file_text({"c1", "c2"}, {{extension, {"1", "2"}}, {"x", {"3", "4"}}}));
    }
    // Classification reads membership.dat, whose first row label is member.
    dir.write("membership.dat", matrix_file_text({"c1", "c2"}, {{"member", {"1", "2"}}, {"x", {"3", "4"}}}));
    dir.write("SURVEY.plt", plot_text());
  }

  // The sections printed, as "title/first row label" (the scree plot as its title).
  std::vector<std::string> sections() const {
    std::vector<std::string> found;
    // The trailing blank makes the last word end in a blank like every other word, which the
    // compares below rely on.
    std::string trace = trace_of(output, section_titles) + " ";
    for (std::size_t at = trace.find("T:"); at != std::string::npos; at = trace.find("T:", at + 1)) {
      std::size_t end = at;
      for (const std::string& title : section_titles) {
        // Titles contain blanks, so a title is matched by its text plus the following blank; this
        // keeps it from matching only the start of a longer entry.
        if (trace.compare(at + 2, title.size() + 1, title + " ") == 0) end = at + 2 + title.size();
      }
      std::string title = trace.substr(at + 2, end - at - 2);
      // The scree section has no table, so there is no row label to append.
      if (title == "Unrotated Solution: Scree Plot") {
        found.push_back(title);
        continue;
      }
      // The title is followed by "_ H<label> _ <first row label>".
      std::size_t row = trace.find(" _ ", trace.find(" H", end) + 1) + 3;
      found.push_back(title + "/" + trace.substr(row, trace.find(' ', row) - row));
    }
    return found;
  }
};

struct sections_case {
  const char* name;
  // A plain function pointer, so each case's configure lambda must capture nothing.
  void (*configure)(run_settings&);
  std::vector<std::string> expected;
};

class report_sections_test : public report_test, public ::testing::WithParamInterface<sections_case> {};

TEST_P(report_sections_test, SectionsInTheirFixedOrder) {
  write_all_result_files();
  // Settings change after the files exist and before the report prints; every file is present, so
  // only the settings decide what appears.
  GetParam().configure(settings());
  print_report();
  EXPECT_EQ(sections(), GetParam().expected);
  // Whatever prints, the last line end is followed by the closing form feed.
  EXPECT_TRUE(output.ends_with("\n\f"));
}

INSTANTIATE_TEST_SUITE_P(
    runs, report_sections_test,
    ::testing::Values(
        sections_case{"default_principal_components",
                      [](run_settings&) {},
                      {"Variable Means/mns", "Unadjusted Standard Deviations/sig", "Correlation Matrix/cor",
                       "Unrotated Solution: Scree Plot", "Unrotated Solution: Eigenvalues/cev",
                       "Unrotated Solution: Factor Pattern/uvs"}},
        sections_case{"image_covariance_follows_correlations",
                      [](run_settings& run) { run.analysis_type = 'I'; },
                      {"Variable Means/mns", "Unadjusted Standard Deviations/sig", "Correlation Matrix/cor",
                       "Image Covariance Matrix/cov", "Unrotated Solution: Scree Plot",
                       "Unrotated Solution: Eigenvalues/cev", "Unrotated Solution: Factor Pattern/uvs"}},
        sections_case{"principal_factors_always_show_communalities",
                      [](run_settings& run) {
                        run.analysis_type = 'F';
                        // Means and correlations are off, yet the communality and initial
                        // eigenvalue sections still print for type F.
                        run.print_means = run.print_correlations = false;
                      },
                      {"Initial Communality Estimates/ice", "Initial Eigenvalues/iev",
                       "Final Communality Estimates/fce", "Unrotated Solution: Scree Plot",
                       "Unrotated Solution: Eigenvalues/cev", "Unrotated Solution: Factor Pattern/uvs"}},
        sections_case{"scores_option_prints_weights_not_scores",
                      [](run_settings& run) {
                        run.compute_scores = run.print_weights = run.rotate = run.print_rotated = true;
                        // compute_scores with print_weights but without print_scores prints the
                        // scoring weights and no scores.
                        run.print_means = run.print_correlations = run.print_scree = false;
                      },
                      {"Unrotated Solution: Eigenvalues/cev", "Unrotated Solution: Factor Pattern/uvs",
                       "Rotated Solution: Percentage Communalities/rcm",
                       "Rotated Solution: Percentages of Variance Accounted For/rpt",
                       "Rotated Solution: Factor Pattern/rvs", "Unrotated Scoring Weights/uwt",
                       "Rotated Scoring Weights/rwt"}},
        sections_case{"unsorted_patterns_and_scores_without_weights",
                      [](run_settings& run) {
                        run.compute_scores = run.rotate = run.print_rotated = run.print_scores = true;
                        // With print_sorted off, the factor patterns come from the uev and rev
                        // files instead of uvs and rvs.
                        run.print_sorted = false;
                        run.print_means = run.print_correlations = run.print_scree = false;
                      },
                      {"Unrotated Solution: Eigenvalues/cev", "Unrotated Solution: Factor Pattern/uev",
                       "Rotated Solution: Percentage Communalities/rcm",
                       "Rotated Solution: Percentages of Variance Accounted For/rpt",
                       "Rotated Solution: Factor Pattern/rev", "Unrotated Factor Scores/usc",
                       "Rotated Factor Scores/rsc"}},
        sections_case{"rotated_results_need_the_rotation",
                      [](run_settings& run) {
                        run.print_rotated = run.compute_scores = run.print_weights = run.print_scores = true;
                        // rotate is left unset, so print_rotated adds nothing. print_unrotated off
                        // drops the eigenvalues and pattern, while the unrotated weights and
                        // scores still print.
                        run.print_unrotated = run.print_means = run.print_correlations = run.print_scree =
                            false;
                      },
                      {"Unrotated Scoring Weights/uwt", "Unrotated Factor Scores/usc"}},
        sections_case{"classification_and_raw_data",
                      [](run_settings& run) {
                        run.auto_classify = run.print_classification = run.print_raw_data = true;
                        // print_raw_data puts SURVEY.dat first, and the classification comes last.
                        run.print_unrotated = run.print_means = run.print_correlations = run.print_scree =
                            false;
                      },
                      {"Raw Data Matrix/dat", "Classification Results/member"}}),
    [](const ::testing::TestParamInfo<sections_case>& info) { return std::string(info.param.name); });

TEST_F(report_test, AllPrintFlagsOffLeaveOnlyTheFormFeed) {
  run_settings& run = settings();
  // With these four flags off nothing prints but the closing form feed, so no page header is
  // opened either.
  run.print_means = run.print_correlations = run.print_unrotated = run.print_scree = false;
  print_report();
  EXPECT_EQ(output, "\f");
}

TEST_F(report_test, ContinuousReportWithNothingToPrintIsEmpty) {
  run_settings& run = settings();
  run.print_means = run.print_correlations = run.print_unrotated = run.print_scree = false;
  run.continuous_report = true;
  print_report();
  // In continuous mode the closing form feed is left out too.
  EXPECT_EQ(output, "");
}

TEST_F(report_test, ScreePlotAsTheFirstSectionOpensPageOne) {
  dir.write("SURVEY.plt", plot_text());
  run_settings& run = settings();
  // print_scree stays on. From the fresh report state the first section still opens page 1, unlike
  // a count of 0 in the fit cases below.
  run.print_means = run.print_correlations = run.print_unrotated = false;
  print_report();

  std::string expected = page_header_text("Principal Components Analysis of SURVEY Data", 1) +
                         "\nUnrotated Solution: Scree Plot\n\n";
  for (int y = 0; y < 26; ++y) expected += plot_text().substr(static_cast<std::size_t>(y) * 69, 69) + "\n";
  EXPECT_EQ(output, expected + "\f");
}

struct scree_fit_case {
  int line_count;
  bool new_page;
};

class scree_fit_test : public report_fixture, public ::testing::WithParamInterface<scree_fit_case> {};

// The section takes 29 lines: it stays on the page while 29 remain.
TEST_P(scree_fit_test, ScreePlotNeedsTwentyNineLines) {
  dir.write("SURVEY.plt", plot_text());
  // 25 + 29 = 54 stays on the page and 26 + 29 = 55 starts a new one, consistent with 54 lines per
  // page below the header.
  current_report().line_count = GetParam().line_count;
  print_scree_plot();
  EXPECT_EQ(output.starts_with("\f"), GetParam().new_page);
  // After a new page the count restarts at 0 before the section's 29 lines are added.
  EXPECT_EQ(current_report().line_count, (GetParam().new_page ? 0 : GetParam().line_count) + 29);
}

INSTANTIATE_TEST_SUITE_P(line_counts, scree_fit_test,
                         ::testing::Values(scree_fit_case{0, false}, scree_fit_case{25, false},
                                           scree_fit_case{26, true}, scree_fit_case{55, true}));

TEST_F(report_test, ContinuousScreePlotOnlyResetsTheCount) {
  settings().continuous_report = true;
  dir.write("SURVEY.plt", plot_text());
  // A count of 40 would force a new page, but continuous mode prints no header and the count
  // restarts, ending at 29.
  current_report().line_count = 40;
  print_scree_plot();
  EXPECT_TRUE(output.starts_with("\nUnrotated Solution: Scree Plot\n\nAAAA"));
  EXPECT_EQ(current_report().line_count, 29);
}

TEST_F(report_test, ScreePlotIsCopiedByteForByteLineEndsIncluded) {
  std::string text = plot_text();
  // Line-end and tab bytes inside the plot must be copied unchanged, not treated as row ends.
  text[5] = '\n';
  text[69 + 3] = '\r';
  // Index 1793 is the last byte of row 26; the bytes appended after it lie beyond the 26 x 69 the
  // reader takes.
  text[26 * 69 - 1] = '\t';
  dir.write("SURVEY.plt", text + "trailing bytes are not read");
  current_report().line_count = 0;
  print_scree_plot();
  std::string expected = "\nUnrotated Solution: Scree Plot\n\n";
  for (int y = 0; y < 26; ++y) expected += text.substr(static_cast<std::size_t>(y) * 69, 69) + "\n";
  EXPECT_EQ(output, expected);
}

TEST_F(report_test, MissingScreePlotFileEndsTheRunAfterItsTitle) {
  current_report().line_count = 0;
  // The title is already printed when the missing file ends the run, and the error names the file
  // in upper case.
  EXPECT_EQ(exit_code_of([] { print_scree_plot(); }), 1);
  EXPECT_EQ(output,
            "\nUnrotated Solution: Scree Plot\n\n"
            "\n<<**** FATAL ERROR ****>>\nPRINT RESULTS: CANNOT OPEN SCREE PLOT FILE SURVEY.PLT\n");
}

TEST_F(report_test, ShortScreePlotFileEndsTheRunAfterTheRowsItHolds) {
  // 79 bytes: one full row of A, then 10 bytes of the B row, which are printed before the error
  // text.
  dir.write("SURVEY.plt", plot_text().substr(0, 69 + 10));
  current_report().line_count = 0;
  EXPECT_EQ(exit_code_of([] { print_scree_plot(); }), 1);
  EXPECT_EQ(output,
            "\nUnrotated Solution: Scree Plot\n\n" + std::string(69, 'A') + "\n" + std::string(10, 'B') +
                "\n<<**** FATAL ERROR ****>>\nPRINT RESULTS: ERROR READING SCREE PLOT FILE SURVEY.PLT\n");
}

TEST_F(report_test, AFailedSectionEndsTheReportWithoutTheFormFeed) {
  write_all_result_files();
  // Without the correlation file the report stops at that section: earlier sections are in the
  // output, and no closing form feed follows the error.
  std::filesystem::remove(dir.file("SURVEY.cor"));
  EXPECT_EQ(exit_code_of([] { print_report(); }), 1);
  EXPECT_TRUE(
      output.ends_with("\n<<**** FATAL ERROR ****>>\nPRINT RESULTS: CANNOT OPEN DATA FILE SURVEY.COR\n"));
  EXPECT_NE(output.find("Unadjusted Standard Deviations"), std::string::npos);
}

}  // namespace
}  // namespace tarvona::testing
