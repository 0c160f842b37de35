// The scan of a raw data file: the correlations are the ones tarvona itself
// writes, and the value tokens it reads only in part are recognised.
#include "check/data_scan.h"

#include <gtest/gtest.h>

#include "check/check_test_data.h"
#include "check/number_token.h"
#include "matrix/matrix.h"
#include "support/e2e.h"
#include "text/number_text.h"

namespace tarvona::testing {
namespace {

// tarvona's .cor holds the correlations rounded to 6 significant digits; the
// scan's correlations print the same text, odd tokens and all.
TEST(DataScanTest, CorrelationsAreTheProgramsOwn) {
  std::string data = model_data(301, simple_structure(2, 3, 0.6), 41);
  data.replace(data.find("\nO7 ") + 4, 0, "NA");  // a token read as 0 by both
  for (const char* file : {"DATA.dat", "SURVEY.dat"}) {
    SCOPED_TRACE(file);
    temp_dir dir;
    if (std::string(file) == "DATA.dat") {
      dir.write(file, data);
    } else {
      dir.write(file, read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    }
    const std::string base = std::string(file).substr(0, std::string(file).find('.'));
    ASSERT_EQ(0, run_tarvona_binary(dir, {base, "-N1"}).exit_code);
    const matrix written = matrix::from_file(dir.file(base + ".cor"));
    const data_scan scan = scan_data_file(dir.file(file));
    ASSERT_EQ(written.nrows(), scan.variables);
    for (int j = 0; j < scan.variables; ++j) {
      EXPECT_EQ(written.getcollab(j), scan.labels[static_cast<std::size_t>(j)]);
      for (int k = 0; k < scan.variables; ++k) {
        EXPECT_EQ(std::string(format_general(written.val(j, k), 6).view()),
                  std::string(format_general(scan.correlations(j, k), 6).view()))
            << j << ", " << k;
      }
    }
  }
}

TEST(DataScanTest, WholeNumbersAndTheirPrefixes) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"12", 2},   {"-1.5", 4}, {"+.5", 3}, {"5.", 2},    {"1e5", 3}, {"1E-05", 5}, {"3,5", 1},
      {"1.5x", 3}, {"1e", 1},   {"1e+", 1}, {"NA", 0},    {".", 0},   {"-", 0},     {"inf", 0},
      {"nan", 0},  {"0x1A", 1}, {"--1", 0}, {"1.2.3", 3}, {"e5", 0},  {"+-1", 0},
  };
  for (const auto& [token, length] : cases) {
    EXPECT_EQ(length, number_prefix_length(token)) << token;
    EXPECT_EQ(length == std::string_view(token).size(), is_whole_number(token)) << token;
    // The prefix is exactly what to_number reads.
    EXPECT_EQ(to_number(token), to_number(std::string_view(token).substr(0, length))) << token;
  }
}

// Line numbers count line feeds only: a CR LF ends a line, a lone CR joins
// its neighbours into one token, as the token reader sees the file.
TEST(DataScanTest, OddValuesCarryTheirLines) {
  temp_dir dir;
  dir.write("DATA.dat", "3 2\r\nA B\r\nx 1 ?\r\n\ny 2\rx 4\nz\n3\nn/a\n");
  const data_scan scan = scan_data_file(dir.file("DATA.dat"));
  ASSERT_EQ(3, scan.odd_value_count);
  const std::vector<std::pair<long long, std::string>> expected = {{3, "?"}, {5, "2x"}, {8, "n/a"}};
  ASSERT_EQ(expected.size(), scan.first_odd_values.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first, scan.first_odd_values[i].line) << i;
    EXPECT_EQ(expected[i].second, scan.first_odd_values[i].text) << i;
  }
}

}  // namespace
}  // namespace tarvona::testing
