// tarvona-check end to end: the real binary on data sets with known answers,
// a whole report on a small fixture, the errors and their exit codes, the
// thread count and the seed, and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "check/check_test_data.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// Runs the companion binary in dir with these arguments and returns its exit code, standard output
// and standard error.
run_result run_check(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

// Matches a whole line by the line ends around it. The report's first line, which has no line end
// before it, cannot match.
bool has_line(const std::string& report, const std::string& line) {
  return report.find("\n" + line + "\n") != std::string::npos;
}

struct known_answer {
  const char* name;
  std::string data;
  std::string suggested;           ///< the whole "Suggested:" sentence
  std::vector<std::string> lines;  ///< whole lines the report must hold
};

std::vector<known_answer> known_answers() {
  std::vector<std::vector<double>> collinear = simple_structure(2, 4, 0.75);
  return {
      // Unrelated variables: nothing to factor, though the eigenvalue rule,
      // as usual, keeps several.
      {"independent_items",
       model_data(300, std::vector<std::vector<double>>(8, std::vector<double>{0.0}), 21),
       "Suggested: no factor (parallel analysis, factors); no factor (parallel analysis, components); no "
       "factor "
       "(MAP); the default rule keeps 4.",
       {"  Bartlett's test of sphericity: chi2 = 31.24, df = 28, p = 0.3066",
        "  Kaiser-Meyer-Olkin measure: 0.5130, miserable"}},
      {"three_factors",
       model_data(500, simple_structure(3, 4, 0.7), 22),
       "Suggested: -N3 (parallel analysis, factors); -N3 (parallel analysis, components); -N3 (MAP); the "
       "default "
       "rule keeps 3.",
       {"  Bartlett's test of sphericity: chi2 = 1689.93, df = 66, p < 0.0001"}},
      // SUM1 = V1 + V2 + V3 exactly: R is singular; what needs R^-1 is not
      // computed, the rest is (MAP up to the last step, where no variance is
      // left). The two MAP forms differ here, so both are named.
      {"collinear",
       model_data(200, collinear, 23, {{0, 1, 2}}),
       "Suggested: not computed (parallel analysis, factors); -N2 (parallel analysis, components); -N2 "
       "(MAP); -N1 "
       "(MAP, fourth power); the default rule keeps 2.",
       {"  R is singular: these variables are exact linear combinations of variables",
        "    SUM1: a combination of V1, V2, V3", "  Determinant of R: 0 (singular)",
        "  Bartlett's test of sphericity: not defined, since ln |R| is not finite",
        "  Common factors: not computed, since R is singular (no SMCs).",
        "         7    1.000000      1.000000", "         8   not defined (no variance left)"}},
  };
}

// Each data set is written as DATA.dat in a fresh directory and named "data". The binary opens the
// upper-cased name, as the NOSUCH.dat message of the missing-file case shows.
TEST(CheckEndToEndTest, DataSetsWithKnownAnswers) {
  for (const known_answer& answer : known_answers()) {
    SCOPED_TRACE(answer.name);
    temp_dir dir;
    dir.write("DATA.dat", answer.data);
    const run_result run = run_check(dir, {"data"});
    // A zero exit and an empty standard error are required before the report is examined.
    ASSERT_EQ(0, run.exit_code) << run.errors;
    EXPECT_EQ("", run.errors);
    // The Suggested sentence must match whole, and every listed line must appear as a whole line.
    EXPECT_EQ(answer.suggested, suggested_line(run.output)) << run.output;
    for (const std::string& line : answer.lines)
      EXPECT_TRUE(has_line(run.output, line)) << line << "\n" << run.output;
  }
}

// The whole report on a small file with the faults the data block lists:
// tokens that are not numbers (on lines with CR LF ends and with LF ends), a
// constant variable, a near-duplicate pair and text after the last
// observation. Its NA is listed as the program reads it (0) and is a missing
// answer for the analysis (pairwise).
TEST(CheckEndToEndTest, WholeReportOnAFaultyFile) {
  temp_dir dir;
  // The fixture is copied as ODD.dat and named "odd". 100 iterations keep the run short, and the
  // report states that count.
  dir.copy_fixture("check_odd.dat", "ODD.dat");
  const run_result run = run_check(dir, {"odd", "--iterations", "100"});
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ("", run.errors);
  // Compares the whole report to the byte, including the default seed 1, the table columns and the
  // Suggested sentence wrapped onto two lines.
  EXPECT_EQ(R"(1. Data: ODD.dat
  Observations: 12
  Variables: 6
  Missing answers: 1 cell; 11 of 12 observations complete; pairwise, n from 11
    to 12
  Value tokens that are not numbers: 4; tarvona reads them as shown:
      Line  Observation  Variable     Text                      Read as
         5  P03          Q2           NA                              0
         7  P05          Q1           3,5                             3
        10  P08          Q4           .                               0
        14  P12          Q4           2x                              2
  Text after the last observation: yes; tarvona ignores it (is the header right?)
  Constant variables: 1, left out below (tarvona stops on a variance of 0):
    SEX
  Near-duplicate pairs (|r| >= 0.95): 1
    AGE and Q1: r = -0.9711
  Variables whose largest |r| with another is below 0.20: none

2. Adequacy
  Determinant of R: 4.7118e-04 (ln |R| = -7.6603)
  Bartlett's test of sphericity: chi2 = 65.11, df = 10, p < 0.0001
  Kaiser-Meyer-Olkin measure: 0.7751, middling
  By variable: measure of sampling adequacy, squared multiple correlation
    Variable                MSA  Kaiser's band       SMC
    AGE                  0.6899  mediocre          0.9775
    Q1                   0.7204  middling          0.9648
    Q2                   0.7931  middling          0.8323
    Q3                   0.8898  meritorious       0.8481
    Q4                   0.8472  meritorious       0.7354

3. Number of factors
  Eigenvalues of at least 1 (tarvona's default rule): 1
  Parallel analysis: 100 iterations, quantile 0.95, seed 1
                   Components          Common factors
       No.   Observed  Simulated     Observed  Simulated
         1     4.2939     2.2398 +     4.1760     1.8401 +
         2     0.4164     1.5997       0.2087     1.0406
         3     0.1443     1.0999       0.0495     0.4778
         4     0.1315     0.7967      -0.0215     0.0013
         5     0.0139     0.4628      -0.0547    -0.2057
  +: above the simulated quantile, in an unbroken run from the first.
  Minimum average partial test, m components partialled out:
         m     Squared  Fourth power
         0    0.682473      0.487887
         1    0.168025 <    0.050264 <
         2    0.348817      0.178490
         3    0.405743      0.388205
         4    1.000000      1.000000
  <: the smallest average.

4. Scree plot
  Not drawn; --plot FILE draws it (.svg, .png or .pdf).

Suggested: -N1 (parallel analysis, factors); -N1 (parallel analysis,
           components); -N1 (MAP); the default rule keeps 1.
)",
            run.output);
}

// No line of any report is wider than 78 columns, however long the labels
// and tokens of the file.
TEST(CheckEndToEndTest, LinesFitIn78Columns) {
  temp_dir dir;
  // One long variable label, one long observation label and one long token that is not a number,
  // all in the third line of the file.
  dir.write("WIDE.dat",
            "3 3\nA_VERY_LONG_VARIABLE_LABEL_INDEED B C\nAN_OBSERVATION_LABEL_THAT_GOES_ON 1 2 "
            "not-a-number-but-a-long-sentence-instead\nR2 2 1 5\nR3 3 3 1\n");
  const run_result run = run_check(dir, {"wide", "--iterations", "10"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  std::size_t start = 0;
  // end - start is each line's length without its line end. A last line with no line end is not
  // checked.
  for (std::size_t end = run.output.find('\n'); end != std::string::npos;
       end = run.output.find('\n', start)) {
    EXPECT_LE(end - start, 78u) << run.output.substr(start, end - start);
    start = end + 1;
  }
  // Long texts are cut and marked with "...": the observation label to 8 characters and the token
  // to 16. The token is read as 0.
  EXPECT_NE(std::string::npos,
            run.output.find("         3  AN_OBSER...  C            not-a-number-but...             0\n"));
}

struct error_case {
  const char* name;
  std::vector<std::string> args;
  std::string data;  ///< written to DATA.dat when not empty
  // 2 for errors in the arguments, 1 for errors in the data or the files.
  int exit_code;
  std::string errors;
};

TEST(CheckEndToEndTest, ErrorsHaveOneMessageAndTheirExitCode) {
  // The hint follows only argument errors (exit 2); errors of the data or files (exit 1) end at
  // their message.
  const std::string hint = "\nTry 'tarvona-check --help' for more information.\n";
  // Three observations of two variables that pass, so each argument case fails only because of its
  // arguments.
  const std::string good = "3 2\nA B\nx 1 2\ny 2 3\nz 3 5\n";
  const error_case cases[] = {
      {"no data set", {}, "", 2, "tarvona-check: DATASET is required" + hint},
      {"unknown option",
       {"data", "--bogus"},
       good,
       2,
       "tarvona-check: The following argument was not expected: --bogus" + hint},
      {"two data sets",
       {"data", "more"},
       good,
       2,
       "tarvona-check: The following argument was not expected: more" + hint},
      {"quantile above 1",
       {"data", "--quantile", "1.5"},
       good,
       2,
       "tarvona-check: --quantile: not a number from 0 to 1: 1.5" + hint},
      {"no iterations",
       {"data", "--iterations", "0"},
       good,
       2,
       "tarvona-check: --iterations: not a whole number from 1 to 10000000: 0" + hint},
      {"negative seed",
       {"data", "--seed", "-1"},
       good,
       2,
       "tarvona-check: --seed: not a whole number from 0 to 18446744073709551615: -1" + hint},
      {"no threads",
       {"data", "--threads", "0"},
       good,
       2,
       "tarvona-check: --threads: not a whole number from 1 to 1024: 0" + hint},
      {"plot format",
       {"data", "--plot", "scree.jpg"},
       good,
       2,
       "tarvona-check: --plot: cannot tell the image format of scree.jpg (use .svg, .png or .pdf)" + hint},
      {"no name before the dot",
       {"./data"},
       good,
       2,
       "tarvona-check: the data set name \"./data\" is empty before its first dot" + hint},
      {"missing file",
       {"nosuch"},
       "",
       1,
       "tarvona-check: cannot open NOSUCH.dat: No such file or directory\n"},
      {"empty file",
       {"data"},
       " ",
       1,
       "tarvona-check: DATA.dat: no header (the numbers of observations and variables)\n"},
      {"one observation",
       {"data"},
       "1 2\nA B\nx 1 2\n",
       1,
       "tarvona-check: DATA.dat: the header announces 1 observation; at least 2 are needed\n"},
      {"one variable",
       {"data"},
       "3 1\nA\nx 1\ny 2\nz 3\n",
       1,
       "tarvona-check: DATA.dat: the header announces 1 variable; at least 2 are needed\n"},
      {"observation missing",
       {"data"},
       "4 2\nA B\nx 10 20\ny 20 30\nz 30 50\n",
       1,
       "tarvona-check: DATA.dat: the file ends before observation 4, short of the 4 observations of 2 "
       "variables "
       "its header announces\n"},
      {"no line end after the last value",
       {"data"},
       "3 2\nA B\nx 10 20\ny 20 30\nz 30 50",
       1,
       "tarvona-check: DATA.dat: the file ends in observation 3 (z), short of the 3 observations of 2 "
       "variables "
       "its header announces (tarvona needs a line end or a blank after the last value)\n"},
      {"header far too large",
       {"data"},
       "3000 2\nA B\nx 1 2\n",
       1,
       "tarvona-check: DATA.dat: the file is too short to hold the 3000 observations of 2 variables its "
       "header "
       "announces\n"},
      {"value out of range",
       {"data"},
       "3 2\nA B\nx 1 2\ny 1e400 3\nz 3 5\n",
       1,
       "tarvona-check: DATA.dat: the values of variable A are too large to correlate (tarvona refuses the "
       "file)\n"},
      {"plot not writable",
       {"data", "--plot", "no/such/dir/scree.png"},
       good,
       1,
       "tarvona-check: cannot create no/such/dir/scree.png: No such file or directory\n"},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    // An empty data string writes no file, which the no-argument and missing-file cases rely on.
    // The empty-file case writes a single blank.
    if (!c.data.empty()) dir.write("DATA.dat", c.data);
    const run_result run = run_check(dir, c.args);
    EXPECT_EQ(c.exit_code, run.exit_code);
    EXPECT_EQ(c.errors, run.errors);
    // No error case prints anything on standard output.
    EXPECT_EQ("", run.output);
  }
}

TEST(CheckEndToEndTest, HelpAndVersion) {
  temp_dir dir;
  const run_result help = run_check(dir, {"--help"});
  EXPECT_EQ(0, help.exit_code);
  EXPECT_EQ("", help.errors);
  // Each option, with the name of its argument, must appear in the help text.
  for (const char* option : {"--iterations N", "--quantile Q", "--seed S", "--threads N", "--plot FILE"})
    EXPECT_NE(std::string::npos, help.output.find(option)) << option;
  const run_result version = run_check(dir, {"--version"});
  EXPECT_EQ(0, version.exit_code);
  EXPECT_EQ("tarvona-check (Tarvona) 1.0\n", version.output);
}

// One thread or two, the report is the same to the byte; another seed
// changes the simulated quantiles.
TEST(CheckEndToEndTest, ThreadsChangeNothingAndTheSeedChangesTheSimulation) {
  temp_dir dir;
  dir.write("DATA.dat", model_data(250, simple_structure(2, 5, 0.6), 31));
  // The same data and 200 iterations; only the thread count differs between these two runs.
  const run_result one = run_check(dir, {"data", "--threads", "1", "--iterations", "200"});
  const run_result two = run_check(dir, {"data", "--threads", "2", "--iterations", "200"});
  ASSERT_EQ(0, one.exit_code) << one.errors;
  EXPECT_EQ(one.output, two.output);
  const run_result other_seed =
      run_check(dir, {"data", "--threads", "2", "--iterations", "200", "--seed", "2"});
  // Seed 2 changes the simulated quantiles, and the report names the seed it used.
  EXPECT_NE(one.output, other_seed.output);
  EXPECT_NE(std::string::npos, other_seed.output.find("200 iterations, quantile 0.95, seed 2"));
}

// The check reads the data set and writes nothing but the plot it is asked
// for and, the file having an NA answer, the pairwise counts (ODD.pwn): no
// result file of tarvona, no observation cache.
TEST(CheckEndToEndTest, WritesNoFileButThePlot) {
  temp_dir dir;
  dir.copy_fixture("check_odd.dat", "ODD.dat");
  const std::string before = dir.read("ODD.dat");
  // Given with its extension, "odd.dat" still finds ODD.dat.
  const run_result run = run_check(dir, {"odd.dat", "--iterations", "20", "--plot", "scree.svg"});
  ASSERT_EQ(0, run.exit_code);
  EXPECT_TRUE(has_line(run.output, "4. Scree plot\n  Drawn into scree.svg."));
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.insert(entry.path().filename().string());
  // Exactly three files remain: the data set, the pairwise counts and the plot.
  EXPECT_EQ((std::set<std::string>{"ODD.dat", "ODD.pwn", "scree.svg"}), files);
  EXPECT_EQ(before, dir.read("ODD.dat"));
}

}  // namespace
}  // namespace tarvona::testing

namespace tarvona::testing {
namespace {

// --json: the numbers of the report unrounded, for scripts; null where the
// report says "not defined"; "-" puts the document on standard output in
// place of the report.
TEST(CheckEndToEndTest, JsonHoldsTheReportsNumbers) {
  temp_dir dir;
  dir.write("DATA.dat", model_data(500, simple_structure(3, 4, 0.7), 22));
  // The JSON goes to check.json while the report still goes to standard output.
  const run_result run = run_check(dir, {"data", "--iterations", "200", "--json", "check.json"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const nlohmann::json document = nlohmann::json::parse(dir.read("check.json"));
  EXPECT_EQ(suggested_line(run.output), document["suggested"].get<std::string>());
  EXPECT_EQ(500, document["data"]["observations"].get<int>());
  EXPECT_EQ(12u, document["data"]["labels"].size());
  const nlohmann::json& adequacy = document["adequacy"];
  // Rebuilds report lines from the JSON's unrounded numbers in the report's formats. They must
  // match the report, so the JSON holds the numbers the report rounds.
  char line[128];
  std::snprintf(line, sizeof line, "  Bartlett's test of sphericity: chi2 = %.2f, df = %.0f, p < 0.0001",
                adequacy["bartlett"]["chi_square"].get<double>(), adequacy["bartlett"]["df"].get<double>());
  EXPECT_TRUE(has_line(run.output, line)) << line;
  std::snprintf(line, sizeof line, "  Kaiser-Meyer-Olkin measure: %.4f, %s", adequacy["kmo"].get<double>(),
                adequacy["kmo_band"].get<std::string>().c_str());
  EXPECT_TRUE(has_line(run.output, line)) << line;
  const nlohmann::json& count = document["number_of_factors"];
  EXPECT_EQ(3, count["parallel"]["factors"].get<int>());
  // One observed component eigenvalue for each of the 12 variables.
  EXPECT_EQ(12u, count["parallel"]["observed_components"].size());
  EXPECT_EQ(3, count["map"]["squared_minimum"].get<int>());

  // "-" puts the document on standard output in place of the report, with the same bytes as the
  // file.
  const run_result to_output = run_check(dir, {"data", "--iterations", "200", "--json", "-"});
  ASSERT_EQ(0, to_output.exit_code);
  EXPECT_EQ(dir.read("check.json"), to_output.output);

  // A singular R: what needs its inverse or its logarithm is null.
  dir.write("SING.dat", model_data(200, simple_structure(2, 4, 0.75), 23, {{0, 1, 2}}));
  ASSERT_EQ(0, run_check(dir, {"sing", "--iterations", "50", "--json", "sing.json"}).exit_code);
  const nlohmann::json singular = nlohmann::json::parse(dir.read("sing.json"));
  EXPECT_TRUE(singular["adequacy"]["singular"].get<bool>());
  EXPECT_EQ("SUM1", singular["adequacy"]["collinear"][0]["variable"].get<std::string>());
  for (const char* key : {"log_determinant", "bartlett", "kmo"}) EXPECT_TRUE(singular["adequacy"][key].is_null()) << key;
  EXPECT_TRUE(singular["number_of_factors"]["parallel"]["factors"].is_null());
  // The last squared MAP average is null, the step the report calls not defined.
  EXPECT_TRUE(singular["number_of_factors"]["map"]["squared"].back().is_null());

  // An unwritable JSON path exits with 1 and one message, and no report is printed.
  const run_result unwritable = run_check(dir, {"data", "--iterations", "50", "--json", "no/such/dir/c.json"});
  EXPECT_EQ(1, unwritable.exit_code);
  EXPECT_EQ("tarvona-check: cannot create no/such/dir/c.json: No such file or directory\n", unwritable.errors);
  EXPECT_EQ("", unwritable.output);
}

}  // namespace
}  // namespace tarvona::testing

namespace tarvona::testing {
namespace {

// --cor poly: the survey's factors from its polychoric matrix, parallel
// analysis by 20 resampled data sets; an item with too many values named.
TEST(CheckPolychoricTest, SurveyAndAnItemThatIsNotOrdinal) {
  temp_dir dir;
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, {"survey", "--cor", "poly"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_NE(std::string::npos, run.output.find("\n  Correlations: polychoric (two-step maximum likelihood)\n"));
  EXPECT_NE(std::string::npos, run.output.find("\n  Parallel analysis: 20 resampled data sets (each item shuffled "
                                               "apart), quantile 0.95, seed 1\n"));
  EXPECT_NE(std::string::npos, run.output.find("Suggested: -N3 (parallel analysis, factors)")) << run.output;

  // A takes 3 values and B takes 4, while AGE takes 20 to 49: 30 distinct values, above the 20
  // named in the expected message.
  std::string data = "30 3 \nA B AGE \n";
  for (int i = 0; i < 30; ++i)
    data += "o" + std::to_string(i) + " " + std::to_string(i % 3) + " " + std::to_string(i % 4) + " " +
            std::to_string(20 + i) + " \n";
  dir.write("AGES.dat", data);
  const run_result refused = run_binary(TARVONA_COMPANION_BINARY, dir, {"ages", "--cor", "poly"});
  EXPECT_EQ(1, refused.exit_code);
  EXPECT_EQ("tarvona-check: not an ordinal item: AGE has 30 distinct values (at most 20)\n", refused.errors);
}

}  // namespace
}  // namespace tarvona::testing
