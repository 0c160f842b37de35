// The association stage inside real runs of the tarvona binary: its lines in
// the analysis log, its result files, and how a fatal condition ends the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "text/number_text.h"

namespace tarvona::testing {
namespace {

const char* const example_data = "4 3\r\nA B C\r\nw 1 2 5\r\nx 3 5 1\r\ny 2 2 2\r\nz 6 1 0\r\n";

/// The masked transcript from "Analysis began" up to, not including, `end`;
/// to the end of the transcript when `end` is empty.
std::string log_until(const std::string& transcript, const std::string& end = "") {
  const std::string masked = mask_times(transcript);
  const std::size_t begin = masked.find("Analysis began ");
  const std::size_t stop = end.empty() ? std::string::npos : masked.find(end, begin);
  return begin == std::string::npos ? masked : masked.substr(begin, stop - begin);
}

TEST(AssociationRunTest, ImageRunLogsBothMatricesAndWritesTheFiveFiles) {
  temp_dir dir;
  dir.write("EX.dat", example_data);
  run_result run = run_tarvona_binary(dir, {"EX", "-TI"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(log_until(run.output, "Factor extraction complete."),
            "Analysis began <time>\n"
            "Note: The raw data file has 4 subjects and 3 variables.\n"
            "Correlation matrix created.\n"
            "Image covariance matrix created.\n");
  EXPECT_EQ(dir.read("EX.mns"), "1 3 \r\nA B C \r\nr1 3 2.5 2 \r\n");
  EXPECT_EQ(dir.read("EX.sig"), "1 3 \r\nA B C \r\nr1 1.87083 1.5 1.87083 \r\n");
  EXPECT_EQ(dir.read("EX.cor"),
            "3 3 \r\nA B C \r\n"
            "A 1 -0.267261 -0.857143 \r\n"
            "B -0.267261 1 -0.0890871 \r\n"
            "C -0.857143 -0.0890871 1 \r\n");
  EXPECT_EQ(dir.read("EX.cov").substr(0, 20), "3 3 \r\nA B C \r\nA 0.85");
  EXPECT_EQ(dir.read("EX.mod").substr(0, 19), "3 3 \r\nc1 c2 c3 \r\nA ");
}

TEST(AssociationRunTest, MeansAreWrittenAndReportedAsTheExactMeansRound) {
  // A: 4 decimals whose exact mean lies just above 1.234575, where a running
  // mean gives 1.23457. B: integers with mean exactly 0, where a running mean
  // gives -2.22045e-16, reported as -0.00000.
  temp_dir dir;
  dir.write("EX.dat",
            "8 2\nA B\n"
            "o1 -0.6395 7\no2 -2.0935 8\no3 2.8763 2\no4 2.6472 -1\n"
            "o5 -0.5242 -4\no6 -0.5310 -6\no7 0.0173 -1\no8 8.1240 -5\n");
  run_result run = run_tarvona_binary(dir, {"EX"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(dir.read("EX.mns"), "1 2 \r\nA B \r\nr1 1.23458 0 \r\n");
  EXPECT_NE(run.output.find("Variable Means\n\n         A          B \n\n   1.23458    0.00000 \n"),
            std::string::npos)
      << run.output;
}

/// What the exact reference script prints for `data_file` (with `option`
/// before the file, when given), line by line.
std::vector<std::string> exact_reference_lines(const std::string& data_file, const std::string& option = "") {
  const std::string command = "/usr/bin/python3 '" + std::string(TARVONA_SOURCE_DIR) +
                              "/tests/association/exact_moments_reference.py' " + option + " '" + data_file + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> lines;
  char line[512];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) {
    lines.emplace_back(line);
    if (!lines.back().empty() && lines.back().back() == '\n') lines.back().pop_back();
  }
  return lines;
}

/// The lines of the report's block titled `title`, up to the next empty
/// line after its rows, skipping its header and group breaks.
std::vector<std::string> report_rows(const std::string& report, const std::string& title) {
  std::istringstream lines(report.substr(report.find(title)));
  std::string line;
  std::vector<std::string> rows;
  std::getline(lines, line);  // title
  std::getline(lines, line);  // empty
  std::getline(lines, line);  // column labels
  while (std::getline(lines, line)) {
    if (line.find('-') == 0 || line.find('\f') != std::string::npos || line.find("Rotated") == 0) break;
    if (!line.empty()) rows.push_back(line);
  }
  return rows;
}

TEST(AssociationRunTest, OffsetDataGiveTheDigitsOfTheExactValues) {
  // 120 observations of 6 variables of a two-factor model, 10^6 + 10^-3 z
  // with 10 significant digits: running co-moments moved the 6th digit of
  // three correlations here, and a loading in the report with them.
  temp_dir dir;
  dir.write("OFF.dat", read_file(std::string(TARVONA_TEST_DATA) + "/association_offset.dat"));
  run_result run = run_tarvona_binary(dir, {"OFF"});
  ASSERT_EQ(run.exit_code, 0) << run.output;

  // The result files hold the exact values' doubles with 6 digits.
  std::map<std::string, double> exact;
  for (const std::string& line : exact_reference_lines(dir.file("OFF.dat"))) {
    std::istringstream words(line);
    std::string kind, first, second, value;
    words >> kind >> first;
    if (kind == "p") continue;
    if (kind == "r") words >> second;
    words >> value;
    exact[first + " " + second] = std::strtod(value.c_str(), nullptr);
  }
  ASSERT_EQ(exact.size(), 21u) << "exact_moments_reference.py printed too little";
  std::string sig = "1 6 \r\nX1 X2 X3 X4 X5 X6 \r\nr1";
  std::string cor = "6 6 \r\nX1 X2 X3 X4 X5 X6 \r\n";
  for (int j = 1; j <= 6; ++j) {
    const std::string row = "X" + std::to_string(j);
    sig += " " + std::string(format_general(exact.at(row + " "), 6).view());
    cor += row;
    for (int k = 1; k <= 6; ++k) {
      const std::string column = "X" + std::to_string(k);
      const std::string pair = j < k ? row + " " + column : column + " " + row;
      cor += " " + (j == k ? std::string("1") : std::string(format_general(exact.at(pair), 6).view()));
    }
    cor += " \r\n";
  }
  sig += " \r\n";
  EXPECT_EQ(dir.read("OFF.sig"), sig);
  EXPECT_EQ(dir.read("OFF.cor"), cor);
  // The old build wrote -0.0450768 and 0.0698124 here, and X2's first loading as 0.44161.
  EXPECT_NE(cor.find("X4 -0.0769852 0.569346 -0.0450769 1 0.0698123 0.436034"), std::string::npos) << cor;

  // The report's loadings are those of the exact correlations as the file
  // holds them (numpy's eigh), each column signed as the report signs it.
  std::map<std::string, std::vector<double>> loadings;
  for (const std::string& line : exact_reference_lines(dir.file("OFF.dat"), "--loadings")) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (double value = 0.0; words >> value;) loadings[name].push_back(value);
  }
  ASSERT_EQ(loadings.size(), 6u) << "numpy for /usr/bin/python3?";
  const std::vector<std::string> rows = report_rows(run.output, "Unrotated Solution: Factor Pattern");
  ASSERT_EQ(rows.size(), 6u) << run.output;
  std::vector<double> signs;
  for (const std::string& row : rows) {
    std::istringstream words(row);
    std::string name;
    words >> name;
    const std::vector<double>& expected = loadings.at(name);
    std::vector<double> printed;
    for (double value = 0.0; words >> value;) printed.push_back(value);
    ASSERT_EQ(printed.size(), expected.size()) << row;
    if (signs.empty()) {
      for (std::size_t f = 0; f < printed.size(); ++f) signs.push_back(printed[f] * expected[f] < 0 ? -1.0 : 1.0);
    }
    char text[32];
    for (std::size_t f = 0; f < printed.size(); ++f) {
      std::snprintf(text, sizeof text, "%.5f", signs[f] * expected[f]);
      EXPECT_NE(row.find(text), std::string::npos) << name << " factor " << f + 1 << ": " << text;
    }
  }
}

TEST(AssociationRunTest, OneTwoAndThreeThreadsWriteTheSameBytes) {
  struct threads_case {
    std::string data;
    std::vector<std::string> arguments;
  };
  const std::string offset = read_file(std::string(TARVONA_TEST_DATA) + "/association_offset.dat");
  // In a Q-type run of the survey the 300 respondents are the variables:
  // enough pairs for every thread to round a share of the correlations.
  const std::string survey = read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat");
  const std::vector<threads_case> cases = {
      {offset, {"OFF", "-S", "-R"}}, {offset, {"OFF", "-TF", "-R", "-S"}}, {survey, {"OFF", "-Q", "-S"}}};
  for (const threads_case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    std::map<std::string, std::string> outputs[3];
    std::string consoles[3];
    for (int threads = 1; threads <= 3; ++threads) {
      temp_dir dir;
      dir.write("OFF.dat", c.data);
      setenv("TARVONA_THREADS", std::to_string(threads).c_str(), 1);
      run_result run = run_tarvona_binary(dir, c.arguments);
      unsetenv("TARVONA_THREADS");
      ASSERT_EQ(run.exit_code, 0) << run.output;
      consoles[threads - 1] = mask_times(run.output);
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.') outputs[threads - 1][name] = dir.read(name);
      }
    }
    for (int other = 1; other < 3; ++other) {
      EXPECT_EQ(consoles[0], consoles[other]) << other + 1 << " threads";
      EXPECT_EQ(outputs[0], outputs[other]) << other + 1 << " threads";
    }
    EXPECT_GT(outputs[0].size(), 10u);
  }
}

TEST(AssociationRunTest, QTypeCorrelationOfExactlyZeroIsWrittenAsZero) {
  // Rows o1 and o2 are exactly uncorrelated: 7 * sum(xy) = sum(x) sum(y).
  // Running co-moments wrote -5.33451e-17.
  temp_dir dir;
  dir.write("EX.dat",
            "3 7\nV1 V2 V3 V4 V5 V6 V7\n"
            "o1 771 -327 -400 -995 304 468 -567\n"
            "o2 620 -781 -734 -130 442 -62 2591\n"
            "o3 -333 -636 -121 -573 -619 54 -369\n");
  run_result run = run_tarvona_binary(dir, {"EX", "-Q"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(dir.read("qdata.cor"),
            "3 3 \r\no1 o2 o3 \r\n"
            "o1 1 0 0.338798 \r\n"
            "o2 0 1 -0.0316325 \r\n"
            "o3 0.338798 -0.0316325 1 \r\n");
}

TEST(AssociationRunTest, PrincipalComponentsRunMakesNoImageMatrices) {
  temp_dir dir;
  dir.write("EX.dat", example_data);
  run_result run = run_tarvona_binary(dir, {"EX"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(log_until(run.output, "Factor extraction complete."),
            "Analysis began <time>\n"
            "Note: The raw data file has 4 subjects and 3 variables.\n"
            "Correlation matrix created.\n");
  EXPECT_FALSE(dir.exists("EX.cov"));
  EXPECT_FALSE(dir.exists("EX.mod"));
}

TEST(AssociationRunTest, ConstantVariableEndsTheRunAfterTheNote) {
  temp_dir dir;
  dir.write("EX.dat", "3 2\nA Flat\nx 1 4\ny 2 4\nz 3 4\n");
  run_result run = run_tarvona_binary(dir, {"EX"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(log_until(run.output),
            "Analysis began <time>\n"
            "Note: The raw data file has 3 subjects and 2 variables.\n"
            "\n<<**** FATAL ERROR ****>>\n"
            "CORRELATION: A VARIABLE HAS A VARIANCE OF 0, VARIABLE  FLAT\n");
  EXPECT_FALSE(dir.exists("EX.cor"));
}

TEST(AssociationRunTest, QTypeNoteCountsTheTransposedData) {
  temp_dir dir;
  dir.write("EX.dat", "3 4\nA B C D\nx 1 2 3 5\ny 2 1 4 4\nz 7 3 1 2\n");
  run_result run = run_tarvona_binary(dir, {"EX", "-Q"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Note: The raw data file has 4 subjects and 3 variables.\n"), std::string::npos);
  EXPECT_EQ(dir.read("qdata.cor").substr(0, 12), "3 3 \r\nx y z ");
}

}  // namespace
}  // namespace tarvona::testing
