// Page headers and section titles.
#include <string>

#include "report/report_fixture.h"

namespace tarvona::testing {
namespace {

using report_page_test = report_fixture;

// One header case: the settings that choose the title, and the exact title line they must give.
struct header_case {
  bool q_type;
  char analysis_type;
  std::string data_name;
  std::string expected_line;  // the title line, form feed and line end excluded
};

// Runs the header test under the report fixture, once per header_case.
class page_header_test : public report_fixture, public ::testing::WithParamInterface<header_case> {};

TEST_P(page_header_test, TitleByTypeAndPageLabelAtTheRightEdge) {
  const header_case& test = GetParam();
  settings().q_type = test.q_type;
  settings().analysis_type = test.analysis_type;
  settings().data_name = test.data_name;
  // A preset count shows that printing a header leaves line_count as it was and only advances the
  // page number.
  current_report().line_count = 17;
  print_page_header();
  EXPECT_EQ(output, "\f" + test.expected_line + "\n" + std::string(78, '-') + "\n");
  // From the fresh report state, the first header is numbered page 1.
  EXPECT_EQ(current_report().page_number, 1);
  EXPECT_EQ(current_report().line_count, 17);
}

INSTANTIATE_TEST_SUITE_P(
    titles, page_header_test,
    ::testing::Values(
        header_case{false, 'P', "SURVEY",
                    "Principal Components Analysis of SURVEY Data                           Page  1"},
        header_case{false, 'I', "SURVEY",
                    "Image Factor Analysis of SURVEY Data                                   Page  1"},
        header_case{false, 'F', "SURVEY",
                    "Principal Factors Analysis of SURVEY Data                              Page  1"},
        header_case{true, 'P', "SURVEY",
                    "Q-type Principal Components Analysis of SURVEY Data                    Page  1"},
        // Title and label fill the 78 columns exactly: no blank between them.
        header_case{false, 'P', std::string(33, 'N'),
                    "Principal Components Analysis of " + std::string(33, 'N') + " DataPage  1"},
        // A name too long for the page: the label follows after one blank.
        header_case{false, 'P', std::string(60, 'N'),
                    "Principal Components Analysis of " + std::string(60, 'N') + " Data Page  1"}));

TEST_F(report_page_test, PagesAreNumberedOnAndTheTitleIsCounted) {
  print_page_header();
  print_page_header();
  print_section_title("Correlation Matrix");
  EXPECT_EQ(output, page_header_text("Principal Components Analysis of SURVEY Data", 1) +
                        page_header_text("Principal Components Analysis of SURVEY Data", 2) +
                        "\nCorrelation Matrix\n");
  // Headers add no lines, so the 2 is the title's blank line and title line on top of the count
  // the fresh report state starts from.
  EXPECT_EQ(current_report().line_count, 55 + 2);
}

}  // namespace
}  // namespace tarvona::testing
