// tarvona-efa on data with missing answers (NA): pairwise and listwise
// against psych's fa on the same data, the pairwise counts it writes, the
// smoothing of a matrix that is not positive definite, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

std::string example(const std::string& name) {
  return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/" + name);
}

// Runs tarvona-efa in `dir`, making the output directory that follows -o.
run_result run_efa(const temp_dir& dir, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-o") std::filesystem::create_directories(dir.file(args[i + 1]));
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

// psych's numbers, made by tests/data/missing_survey_psych.R.
std::map<std::string, std::vector<double>> psych_numbers() {
  return reference_values(read_file(std::string(TARVONA_TEST_DATA) + "/missing_survey_psych.txt"));
}

// SURVEY_NA.dat without its incomplete observations.
std::string complete_rows(const std::string& text) {
  std::istringstream lines(text);
  std::string line, header, labels, kept;
  std::getline(lines, header);
  std::getline(lines, labels);
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.find("NA") != std::string::npos || line.size() < 3) continue;
    kept += line + "\n";
    ++count;
  }
  return std::to_string(count) + " 12\n" + labels + "\n" + kept;
}

// Pairwise (the default) and listwise fits of the survey with NA agree with
// psych's fa (use = "pairwise", and on the complete rows): communalities,
// chi-square, RMSEA, TLI, BIC, and the residuals weighed by the pair counts
// as psych does (RMSR, empirical chi-square). Listwise is the fit of the
// complete rows alone, byte for byte.
TEST(EfaMissingTest, PairwiseAndListwiseAgreeWithPsych) {
  const auto psych = psych_numbers();
  temp_dir dir;
  dir.write("SURVEY_NA.dat", example("SURVEY_NA.dat"));
  dir.write("COMPLETE.dat", complete_rows(example("SURVEY_NA.dat")));
  for (const char* method : {"pairwise", "listwise"}) {
    SCOPED_TRACE(method);
    const std::string out = std::string("out_") + method;
    ASSERT_EQ(0, run_efa(dir, {"SURVEY_NA", "-n", "3", "--missing", method, "-o", out}).exit_code);
    const json document = json::parse(dir.read(out + "/SURVEY_NA.efa.json"));
    const std::vector<double>& h2 = psych.at(std::string(method) + "_h2");
    for (std::size_t j = 0; j < h2.size(); ++j)
      EXPECT_NEAR(document["communalities"][j].get<double>(), h2[j], 2e-6);
    const std::vector<double>& fit = psych.at(std::string(method) + "_fit");
    const json& statistics = document["fit"];
    EXPECT_EQ(document["observations"].get<double>(), fit[0]);
    EXPECT_NEAR(statistics["chi_square"].get<double>(), fit[1], 1e-5 * fit[1]);
    EXPECT_EQ(statistics["df"].get<double>(), fit[2]);
    EXPECT_NEAR(statistics["rmsea"].get<double>(), fit[3], 1e-9);
    EXPECT_NEAR(statistics["tli"].get<double>(), fit[4], 1e-6);
    EXPECT_NEAR(statistics["bic"].get<double>(), fit[5], 1e-5 * std::abs(fit[5]));
    EXPECT_NEAR(statistics["rmsr"].get<double>(), fit[6], 1e-6 * fit[6]);
    EXPECT_NEAR(statistics["empirical_chi_square"].get<double>(), fit[7], 1e-5 * fit[7]);
    const json& missing = document["missing"];
    EXPECT_EQ(missing["method"], method);
    EXPECT_EQ(missing["complete"], 266);
    EXPECT_EQ(missing["cells"]["PAY"], 11);
    EXPECT_EQ(missing["pairwise_n"]["smallest"].get<double>(), psych.at("pairwise_n_range")[0]);
    EXPECT_EQ(missing["pairwise_n"]["largest"].get<double>(), psych.at("pairwise_n_range")[1]);
    EXPECT_EQ(missing["smoothed"], false);
    // The counts' matrix file, the same as the JSON's.
    ASSERT_TRUE(dir.exists(out + "/SURVEY_NA.pwn"));
    EXPECT_EQ(document["files"][0], out + "/SURVEY_NA.pwn");
    const matrix counts = matrix::from_file(dir.file(out + "/SURVEY_NA.pwn"));
    for (int j = 0; j < 12; ++j)
      for (int k = 0; k < 12; ++k)
        EXPECT_EQ(counts.at(j, k), missing["pairwise_n"]["matrix"][j][k].get<double>());
    EXPECT_EQ(counts.getrowlab(8), "PAY");
    EXPECT_EQ(counts.at(8, 8), 289);
  }
  ASSERT_EQ(0, run_efa(dir, {"COMPLETE", "-n", "3", "-o", "out_complete"}).exit_code);
  for (const char* extension : {"epa", "eun", "est", "eph", "ecu", "ere"})
    EXPECT_EQ(dir.read(std::string("out_listwise/SURVEY_NA.") + extension),
              dir.read(std::string("out_complete/COMPLETE.") + extension))
        << extension;
  // Polychoric correlations under listwise: those of the complete rows.
  ASSERT_EQ(0, run_efa(dir, {"SURVEY_NA", "-n", "3", "--cor", "poly", "--missing", "listwise", "-o",
                             "poly_listwise"})
                   .exit_code);
  ASSERT_EQ(0, run_efa(dir, {"COMPLETE", "-n", "3", "--cor", "poly", "-o", "poly_complete"}).exit_code);
  for (const char* extension : {"pcr", "epa", "ecu"})
    EXPECT_EQ(dir.read(std::string("poly_listwise/SURVEY_NA.") + extension),
              dir.read(std::string("poly_complete/COMPLETE.") + extension))
        << extension;
  const run_result report = run_efa(dir, {"SURVEY_NA", "-n", "3", "-o", "out_report"});
  EXPECT_NE(
      report.output.find("  Input: SURVEY_NA.dat, 300 observations, 12 variables\n"
                         "  Missing answers: 63 cells; 266 of 300 observations complete; pairwise, n from "
                         "282 to 298\n"),
      std::string::npos)
      << report.output;
}

// Complete data give today's files whatever the method; the JSON records it.
TEST(EfaMissingTest, CompleteDataIgnoreTheMethod) {
  temp_dir dir;
  dir.write("SURVEY.dat", example("SURVEY.dat"));
  ASSERT_EQ(0, run_efa(dir, {"SURVEY", "-n", "3", "-o", "plain"}).exit_code);
  for (const char* method : {"pairwise", "listwise", "fiml"}) {
    SCOPED_TRACE(method);
    const std::string out = std::string("out_") + method;
    const run_result run = run_efa(dir, {"SURVEY", "-n", "3", "--missing", method, "-o", out});
    ASSERT_EQ(0, run.exit_code) << run.errors;
    EXPECT_EQ(run.output.find("Missing"), std::string::npos);
    EXPECT_FALSE(dir.exists(out + "/SURVEY.pwn"));
    for (const char* extension : {"epa", "ecu", "ere"})
      EXPECT_EQ(dir.read(out + "/SURVEY." + extension), dir.read(std::string("plain/SURVEY.") + extension));
    const json document = json::parse(dir.read(out + "/SURVEY.efa.json"));
    EXPECT_EQ(document["missing"]["method"], method);
    EXPECT_EQ(document["missing"]["complete"], 300);
    EXPECT_EQ(document["missing"]["pairwise_n"]["smallest"], 300);
  }
}

// Pairwise correlations that no data set could give together are smoothed,
// said so, and factored; so is a polychoric matrix with two identical items.
TEST(EfaMissingTest, SmoothedMatricesAreFactored) {
  // A and B agree where C is missing, B and C where A is, A and C disagree
  // where B is: r(A,B) and r(B,C) near 1, r(A,C) near -1.
  std::string data = "90 3\nA B C\n";
  for (int i = 0; i < 30; ++i) {
    const int x = i % 5 + 1, y = (i / 5) % 2;
    const std::string a = std::to_string(x), b = std::to_string(x + y), c = std::to_string(6 - x);
    data += "o" + std::to_string(i) + " " + a + " " + b + " NA\n";
    data += "p" + std::to_string(i) + " NA " + b + " " + std::to_string(x + y) + "\n";
    data += "q" + std::to_string(i) + " " + a + " NA " + c + "\n";
  }
  temp_dir dir;
  dir.write("ODD.dat", data);
  const run_result run = run_efa(dir, {"ODD", "-n", "1", "--json", "odd.json"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_NE(
      run.output.find("pairwise, n from 30 to 60; the pairwise correlations were not positive definite and "
                      "were smoothed\n"),
      std::string::npos)
      << run.output;
  EXPECT_EQ(json::parse(dir.read("odd.json"))["missing"]["smoothed"], true);
  // The survey with CAREER a copy of PAY.
  std::istringstream lines(example("SURVEY.dat"));
  std::string line, copy;
  for (int number = 0; std::getline(lines, line); ++number) {
    if (number >= 2 && line.size() > 3) {
      std::istringstream words(line);
      std::vector<std::string> tokens;
      for (std::string word; words >> word;) tokens.push_back(word);
      tokens[12] = tokens[9];
      line.clear();
      for (const std::string& token : tokens) line += token + " ";
    }
    copy += line + "\n";
  }
  dir.write("TWINS.dat", copy);
  const run_result poly = run_efa(dir, {"TWINS", "-n", "3", "--cor", "poly"});
  EXPECT_EQ(0, poly.exit_code) << poly.errors;
  EXPECT_NE(poly.output.find("not positive definite, smoothed"), std::string::npos) << poly.output;
}

// What cannot be done says why, naming the items, and writes nothing.
TEST(EfaMissingTest, RefusalsWriteNothing) {
  struct refusal {
    const char* name;
    std::string data;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string survey = example("SURVEY_NA.dat");
  std::string no_answers = "4 3\nA B C\no1 1 NA 2\no2 2 NA 1\no3 3 NA 3\no4 1 NA 2\n";
  std::string few = "5 3\nA B C\no1 1 2 NA\no2 2 1 NA\no3 3 3 1\no4 NA 2 2\no5 2 NA 3\n";
  const std::vector<refusal> cases = {
      {"no answers",
       no_answers,
       {"-n", "1"},
       "tarvona-efa: DATA.dat: variable B has no answers: every one of its values is NA\n"},
      {"two joint answers",
       few,
       {"-n", "1"},
       "tarvona-efa: DATA.dat: variables A and C are both answered by 2 observations; their correlation "
       "needs at "
       "least 3\n"},
      {"fiml",
       survey,
       {"-n", "3", "--missing", "fiml"},
       "tarvona-efa: DATA.dat: the missing values (NA) cannot be estimated by fiml yet; use --missing "
       "pairwise or "
       "listwise\n"},
      {"scores",
       survey,
       {"-n", "3", "--scores", "regression"},
       "tarvona-efa: DATA.dat: --scores does not take observations with missing answers (NA) yet\n"},
      {"unknown method",
       survey,
       {"-n", "3", "--missing", "mean"},
       "tarvona-efa: --missing: not pairwise, listwise or fiml: mean\nTry 'tarvona-efa --help' for more "
       "information.\n"},
  };
  for (const refusal& each : cases) {
    SCOPED_TRACE(each.name);
    temp_dir dir;
    dir.write("DATA.dat", each.data);
    std::vector<std::string> args = {"DATA"};
    args.insert(args.end(), each.args.begin(), each.args.end());
    const run_result run = run_efa(dir, args);
    EXPECT_NE(0, run.exit_code);
    EXPECT_EQ(run.errors, each.message);
    for (const char* extension : {"efa.json", "pwn", "epa", "ere"})
      EXPECT_FALSE(dir.exists(std::string("DATA.") + extension));
  }
}

}  // namespace
}  // namespace tarvona::testing
