// In-process fixture for the report: a temporary working directory holding
// hand-made result files, fresh settings, the console captured in a string
// and left in the format the run hands to the report (fixed notation on).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "report/report_page.h"
#include "support/e2e.h"

namespace tarvona::testing {

class report_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    settings() = run_settings{};
    settings().base_name = "SURVEY";
    settings().data_name = "SURVEY";
    current_report() = report_state{};
    con().capture(&output);
    con().set_precision(2);
    con().set_fixed();
  }
  void TearDown() override {
    con().reset();
    std::filesystem::current_path(saved_directory_);
    settings() = run_settings{};
    current_report() = report_state{};
  }

  /// Runs `step`; the exit code it ended the run with, or 0 when it returned.
  static int exit_code_of(const std::function<void()>& step) {
    try {
      step();
      return 0;
    } catch (const run_ended& ended) {
      print_run_end(ended);
      return ended.exit_code;
    }
  }

  temp_dir dir;
  std::string output;

 private:
  std::filesystem::path saved_directory_;
};

/// A matrix file in the layout the program writes: header, column labels,
/// then each row label with its values (already formatted), CR LF line ends.
std::string matrix_file_text(const std::vector<std::string>& column_labels,
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& rows);

/// A rows x cols file with column labels c1.. and row labels <prefix>1..;
/// the value of row i, column j (from 1) is i + j / 100.
std::string numbered_file_text(int rows, int cols, const std::string& row_prefix = "o");

/// printf "%10.5f " for each value: the report's value fields, computed
/// independently of the program's formatter.
std::string value_fields(const std::vector<double>& values);

/// The page header lines for page `number` with this title.
std::string page_header_text(const std::string& title, int number);

/// A compact trace of a report transcript, one word per line: "P<n>" for a
/// page header (its rule line is skipped), "_" for an empty line, "T:<title>"
/// for a line in `titles`, "H<first column label>" for a column header line,
/// and the row label for a table row. Words are separated by blanks.
std::string trace_of(const std::string& transcript, const std::vector<std::string>& titles);

/// The page headers ("P<n>") and the lines found in `titles`, in order.
std::vector<std::string> outline_of(const std::string& transcript, const std::vector<std::string>& titles);

/// Every section title the report can print, in report order.
extern const std::vector<std::string> section_titles;

}  // namespace tarvona::testing
