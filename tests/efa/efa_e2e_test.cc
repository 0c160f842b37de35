// tarvona-efa run as a user runs it, on the bundled survey and on Harman's
// 24 tests typed as a correlation matrix: the JSON document against an
// independent numpy/scipy fit, the files against the document, the scores
// against numpy, and the report's text.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "matrix/matrix.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

// The same bundled survey, read fresh for each test that writes it.
std::string survey_data() { return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"); }

// Runs the companion binary in `dir`.
run_result run_efa(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

// Parses a file from the directory; nlohmann's parse throws on malformed JSON, which fails the
// test.
json read_json(const temp_dir& dir, const std::string& name) { return json::parse(dir.read(name)); }

// One fit to check against independent_fit.py. The last four fields are passed to the script and
// also compared with the document.
struct json_case {
  const char* name;
  std::vector<std::string> args;  ///< after the data set
  const char* reference_input;    ///< for independent_fit.py: the data or matrix file in the directory
  int observations;
  int factors;
  const char* method;
};

class EfaJsonTest : public ::testing::TestWithParam<json_case> {};

// Every run starts with "survey", and both inputs are written, so a case using --correlations
// names its matrix while the data set name stays SURVEY.
TEST_P(EfaJsonTest, AgreesWithAnIndependentFit) {
  const json_case& data = GetParam();
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  dir.copy_fixture("harman24.cor", "harman24.cor");
  std::vector<std::string> args = {"survey"};
  args.insert(args.end(), data.args.begin(), data.args.end());
  const run_result run = run_efa(dir, args);
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const json document = read_json(dir, "SURVEY.efa.json");
  // The script gets the quoted input path, observations, factors and method. Its results are
  // looked up by name; four are expected, and a run that printed none fails at the next line.
  const auto numpy = reference_values(run_reference_script(
      "tests/factor_model/independent_fit.py", "'" + dir.file(data.reference_input) + "' " +
                                                   std::to_string(data.observations) + " " +
                                                   std::to_string(data.factors) + " " + data.method));
  ASSERT_EQ(4u, numpy.size()) << "independent_fit.py gave no results";

  EXPECT_EQ(data.method, document["method"]);
  EXPECT_EQ(data.factors, document["factors"]);
  EXPECT_EQ(data.observations, document["observations"]);
  EXPECT_TRUE(document["converged"].get<bool>());
  const std::size_t p = document["variables"].size();
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(data.factors); ++k) {
      // The script's loadings are flat and row-major: item i, factor k sits at i × factors + k.
      // With 3 factors, i = 2 and k = 1 is index 7.
      EXPECT_NEAR(numpy.at("loadings")[i * static_cast<std::size_t>(data.factors) + k],
                  document["loadings"][i][k].get<double>(), 1e-5)
          << "loading " << i << "," << k;
    }
    EXPECT_NEAR(numpy.at("uniquenesses")[i], document["uniquenesses"][i].get<double>(), 1e-5);
  }
  // The order must match the script's stats vector, because index s pairs each key with its value.
  const char* keys[] = {"objective",
                        "chi_square",
                        "df",
                        "p_value",
                        "rmsea",
                        "rmsea_lower",
                        "rmsea_upper",
                        "tli",
                        "bic",
                        "rmsr",
                        "empirical_chi_square",
                        "null_chi_square",
                        "null_df"};
  const json& fit = document["fit"];
  for (std::size_t s = 0; s < std::size(keys); ++s) {
    const std::string key = keys[s];
    // The RMSEA bounds are the two ends of the document's rmsea_ci array, not keys of their own.
    const json& value = key == "rmsea_lower"   ? fit["rmsea_ci"][0]
                        : key == "rmsea_upper" ? fit["rmsea_ci"][1]
                                               : fit[key];
    const double expected = numpy.at("stats")[s];
    // A null statistic fails here, with the key's name, rather than throwing in get.
    ASSERT_TRUE(value.is_number()) << key;
    const double actual = value.get<double>();
    // Relative tolerance of 1e-5 on the larger magnitude, plus 1e-9 so that values near 0 can
    // pass. A chi-square of 100 may differ by 0.001.
    EXPECT_LE(std::abs(expected - actual), 1e-5 * std::max(std::abs(expected), std::abs(actual)) + 1e-9)
        << key << ": numpy " << expected << ", tarvona-efa " << actual;
  }
}

// Three fits: minres with 3 unrotated factors, a one-factor ML fit, and Harman's matrix with 4
// unrotated ML factors.
INSTANTIATE_TEST_SUITE_P(
    Cases, EfaJsonTest,
    ::testing::Values(
        json_case{"survey_minres", {"--factors", "3", "--rotate", "none"}, "SURVEY.dat", 300, 3, "minres"},
        json_case{"survey_ml_one_factor", {"-n", "1", "--method", "ml"}, "SURVEY.dat", 300, 1, "ml"},
        json_case{"harman_ml",
                  {"--correlations", "harman24.cor", "--observations", "145", "-n", "4", "--method", "ml",
                   "--rotate", "none"},
                  "harman24.cor",
                  145,
                  4,
                  "ml"}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameterised by the --scores method name.
class EfaScoresTest : public ::testing::TestWithParam<const char*> {};

// The scores of every observation against numpy's, from the same pattern
// and factor correlations (the files' 6 digits limit the agreement).
TEST_P(EfaScoresTest, AgreeWithNumpy) {
  const std::string method = GetParam();
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  const run_result run = run_efa(dir, {"survey", "-n", "3", "--scores", method});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  // The script recomputes scores from the data and the written pattern (.epa) and factor
  // correlations (.eph), so both sides start from the same 6-digit values.
  const auto numpy = reference_values(run_reference_script(
      "tests/efa/independent_scores.py", "'" + dir.file("SURVEY.dat") + "' '" + dir.file("SURVEY.epa") +
                                             "' '" + dir.file("SURVEY.eph") + "' " + method));
  // 300 observations × 3 factors = 900 scores.
  ASSERT_EQ(300u * 3u, numpy.at("scores").size());
  const matrix scores = matrix::from_file(dir.file("SURVEY.esc"));
  ASSERT_EQ(300, scores.nrows());
  ASSERT_EQ(3, scores.ncols());
  EXPECT_EQ("R001", scores.getrowlab(0));
  EXPECT_EQ("Factor3", scores.getcollab(2));
  for (int i = 0; i < 300; ++i) {
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR(numpy.at("scores")[static_cast<std::size_t>(i * 3 + k)], scores.at(i, k), 2e-4)
          << i << "," << k;
  }
  const json document = read_json(dir, "SURVEY.efa.json");
  // Only regression scores have an adequacy section; for the other methods it is null in the
  // document.
  if (method == "regression") {
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(numpy.at("adequacy")[k], document["score_adequacy"]["correlation"][k].get<double>(), 1e-4);
    EXPECT_NE(std::string::npos, run.output.find("Score adequacy (regression scores)"));
  } else {
    EXPECT_TRUE(document["score_adequacy"].is_null());
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, EfaScoresTest, ::testing::Values("regression", "bartlett", "tenberge"));

// The data set, given as Survey.dat, is read and named SURVEY. Every file goes under out/, and
// --json also writes a copy under the given name.
TEST(EfaOutputTest, FilesGoToTheOutputDirectoryAndMatchTheDocument) {
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  // The output directory must already exist; it is made with /bin/mkdir before the run.
  ASSERT_EQ(0, run_binary("/bin/mkdir", dir, {"out"}).exit_code);
  const run_result run = run_efa(dir, {"Survey.dat", "-n", "3", "-o", "out", "--json", "copy.json"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ(dir.read("copy.json"), dir.read("out/SURVEY.efa.json"));
  const json document = read_json(dir, "out/SURVEY.efa.json");
  // The listed order is part of the check. No score file appears without --scores.
  EXPECT_EQ(json({"out/SURVEY.epa", "out/SURVEY.eun", "out/SURVEY.est", "out/SURVEY.eph", "out/SURVEY.ecu",
                  "out/SURVEY.ere", "out/SURVEY.efa.json"}),
            document["files"]);
  EXPECT_NE(std::string::npos,
            run.output.find("Files: out/SURVEY.epa out/SURVEY.eun out/SURVEY.est out/SURVEY.eph\n"
                            "  out/SURVEY.ecu out/SURVEY.ere out/SURVEY.efa.json\n"));
  EXPECT_EQ("SURVEY", document["data_set"]);
  EXPECT_EQ("oblimin", document["settings"]["rotation"]);
  EXPECT_TRUE(document["oblique"].get<bool>());
  // Rows in the data set's order, as the matrix files hold them (6 digits).
  const matrix pattern = matrix::from_file(dir.file("out/SURVEY.epa"));
  const matrix phi = matrix::from_file(dir.file("out/SURVEY.eph"));
  const matrix per_variable = matrix::from_file(dir.file("out/SURVEY.ecu"));
  ASSERT_EQ(12, pattern.nrows());
  EXPECT_EQ("SLEEP", pattern.getrowlab(0));
  EXPECT_EQ(document["variables"][0], pattern.getrowlab(0));
  for (int i = 0; i < 12; ++i) {
    for (int k = 0; k < 3; ++k) {
      // The files hold 6 digits, so the tolerance scales with the value, but never below 1e-6.
      const double value = document["loadings"][static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
      EXPECT_NEAR(value, pattern.at(i, k), 1e-6 * std::max(1.0, std::abs(value)));
    }
    // Column 0 of the .ecu file, labelled h2, holds the communalities.
    EXPECT_NEAR(document["communalities"][static_cast<std::size_t>(i)].get<double>(), per_variable.at(i, 0),
                1e-6);
  }
  EXPECT_EQ("h2", per_variable.getcollab(0));
  EXPECT_EQ("com", per_variable.getcollab(2));
  // The factor correlations have 1 on the diagonal even with oblimin.
  EXPECT_DOUBLE_EQ(1.0, phi.at(0, 0));
  EXPECT_FALSE(dir.exists("out/SURVEY.esc"));
}

// With --json -, standard output carries the document in place of the report, and the file is
// still written. Varimax is orthogonal, so phi is the 2×2 identity.
TEST(EfaOutputTest, JsonOnStandardOutputReplacesTheReport) {
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  const run_result run = run_efa(dir, {"survey", "-n", "2", "--rotate", "varimax", "--json", "-"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ(dir.read("SURVEY.efa.json"), run.output);
  const json document = json::parse(run.output);
  EXPECT_FALSE(document["oblique"].get<bool>());
  EXPECT_EQ(json::array({json::array({1.0, 0.0}), json::array({0.0, 1.0})}), document["phi"]);
}

TEST(EfaOutputTest, ALabelThatIsNotUtf8IsWrittenWithAReplacementCharacter) {
  // Labels are bytes: a stray byte 0xD8 once ended the run inside the JSON writer.
  temp_dir dir;
  // Byte 0xD8 alone is not valid UTF-8, and it is the second variable's row label.
  dir.write("PAPER.cor",
            "4 4 \r\na b c d \r\na 1 .6 .5 .1 \r\n\xd8 .6 1 .4 .2 \r\nc .5 .4 1 .6 \r\nd .1 .2 .6 1 \r\n");
  const run_result run =
      run_efa(dir, {"paper", "--correlations", "PAPER.cor", "--observations", "100", "-n", "1", "--json", "-"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const json document = json::parse(run.output);
  // EF BF BD is U+FFFD, the replacement character, in UTF-8.
  EXPECT_EQ("\xef\xbf\xbd", document["variables"][1].get<std::string>());
}

TEST(EfaReportTest, NamesAHeywoodCaseAndWhatIsNotDefined) {
  temp_dir dir;
  // One factor would need a communality of 0.8 x 0.7 / 0.5 = 1.12 for A.
  dir.write("HEY.cor",
            "4 4 \r\nA B C D \r\nA 1 0.8 0.7 0.6 \r\nB 0.8 1 0.5 0.45 \r\nC 0.7 0.5 1 0.4 \r\n"
            "D 0.6 0.45 0.4 1 \r\n");
  // One ML factor on four variables forces A past a communality of 1, so its uniqueness sits at
  // the bound.
  const run_result run = run_efa(
      dir, {"hey", "--correlations", "HEY.cor", "--observations", "120", "-n", "1", "--method", "ml"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_NE(std::string::npos,
            run.output.find(
                "Heywood case: A has a communality of 1 or more, or a uniqueness at its bound of 0.005;\n"))
      << run.output;
  // The document lists each Heywood variable by its label.
  EXPECT_EQ(json({"A"}), read_json(dir, "HEY.efa.json")["heywood"]);

  // Three factors of six variables leave no degrees of freedom.
  dir.write("SIX.cor",
            "6 6 \r\nA B C D E F \r\nA 1 .5 .4 .3 .2 .1 \r\nB .5 1 .5 .4 .3 .2 \r\nC .4 .5 1 .5 .4 .3 \r\n"
            "D .3 .4 .5 1 .5 .4 \r\nE .2 .3 .4 .5 1 .5 \r\nF .1 .2 .3 .4 .5 1 \r\n");
  const run_result none = run_efa(
      dir, {"six", "--correlations", "SIX.cor", "--observations", "200", "-n", "3", "--rotate", "none"});
  ASSERT_EQ(0, none.exit_code) << none.errors;
  EXPECT_NE(std::string::npos,
            none.output.find("  Not defined: df = 0: the model reproduces any correlation matrix\n"))
      << none.output;
  const json fit = read_json(dir, "SIX.efa.json")["fit"];
  // With df 0, the p-value and RMSEA are not defined and are written as null, not as numbers.
  EXPECT_TRUE(fit["p_value"].is_null());
  EXPECT_TRUE(fit["rmsea"].is_null());
  EXPECT_TRUE(fit["rmsea_ci"][0].is_null());
  EXPECT_EQ(0.0, fit["df"].get<double>());
}

// Without --factors, parallel analysis chooses 3. The choice is announced once on standard error
// and once in the report.
TEST(EfaReportTest, AnnouncesTheParallelAnalysisCount) {
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  const run_result run = run_efa(dir, {"survey"});
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ("tarvona-efa: 3 factors (parallel analysis; give --factors to choose)\n", run.errors);
  EXPECT_NE(std::string::npos,
            run.output.find("  Factors: 3 (parallel analysis; give --factors to choose)\n"));
}

// tarvona-plot draws an efa solution from its files: the pattern, phi
// beside it when oblique, the loading plots and the scores.
TEST(EfaPlotTest, TarvonaPlotDrawsTheEfaFiles) {
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  // Regression scores are written, so the plot has a scores figure to draw.
  ASSERT_EQ(0, run_efa(dir, {"survey", "-n", "3", "--scores", "regression"}).exit_code);
  const std::string efa = TARVONA_COMPANION_BINARY;
  // tarvona-plot is taken from the directory of the companion binary: only the part after the last
  // '/' is replaced.
  const std::string plot = efa.substr(0, efa.rfind('/') + 1) + "tarvona-plot";
  const run_result run = run_binary(plot, dir, {"survey"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  // Three factors give the loading plots 1-2, 1-3 and 2-3, and the default oblimin solution is
  // oblique, so phi is drawn.
  EXPECT_EQ(
      "SURVEY-efa-pattern.svg\nSURVEY-efa-phi.svg\nSURVEY-efa-loadings-1-2.svg\n"
      "SURVEY-efa-loadings-1-3.svg\nSURVEY-efa-loadings-2-3.svg\nSURVEY-efa-scores.svg\n",
      run.output);
  // Only three of the six figures are opened, and each is checked just for an svg element.
  for (const char* figure : {"SURVEY-efa-pattern.svg", "SURVEY-efa-phi.svg", "SURVEY-efa-scores.svg"})
    EXPECT_NE(std::string::npos, dir.read(figure).find("<svg")) << figure;
}

}  // namespace
}  // namespace tarvona::testing

namespace tarvona::testing {
namespace {

// --cor poly on the survey's 7-point answers: the fit on the polychoric
// matrix, the matrix in SURVEY.pcr and the estimates in the JSON document.
// lavaan's lavCor(ordered = ...) gives 0.658996 for SLEEP with ENERGY, and
// psych's polychoric the thresholds of SLEEP.
TEST(EfaPolychoricTest, SurveyOnItsPolychoricMatrix) {
  temp_dir dir;
  // Reads the survey directly, not through a helper.
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, {"survey", "--cor", "poly"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_NE(std::string::npos, run.output.find("\n  Correlations: polychoric, two-step maximum likelihood\n"));
  // find returning 0 means the file begins with the 12 × 12 header and the first labels.
  EXPECT_EQ(0u, dir.read("SURVEY.pcr").find("12 12 \r\nSLEEP ENERGY FITNESS"));
  const nlohmann::json document = nlohmann::json::parse(dir.read("SURVEY.efa.json"));
  EXPECT_EQ("polychoric", document["correlation"]);
  EXPECT_EQ(false, document["smoothed"]);
  // The 6e-7 tolerance allows for the reference value's rounding to 6 digits.
  EXPECT_NEAR(0.658996, document["polychoric"][0][1].get<double>(), 6e-7);
  // Six thresholds separate the seven answer categories of SLEEP.
  const std::vector<double> expected = {-2.4747396, -1.3205044, -0.4583978, 0.2706416, 1.0222414, 1.7132494};
  const std::vector<double> thresholds = document["thresholds"]["SLEEP"];
  ASSERT_EQ(expected.size(), thresholds.size());
  for (std::size_t t = 0; t < expected.size(); ++t) EXPECT_NEAR(expected[t], thresholds[t], 1e-7);

  // Without --cor, the same directory is fitted on Pearson correlations. The document goes to
  // standard output, and the file is written again.
  const run_result pearson = run_binary(TARVONA_COMPANION_BINARY, dir, {"survey", "--json", "-"});
  ASSERT_EQ(0, pearson.exit_code) << pearson.errors;
  EXPECT_EQ("pearson", nlohmann::json::parse(pearson.output)["correlation"]);

  // --cor poly and --correlations each name the matrix to fit, so together they are a usage error
  // with exit code 2.
  const run_result both = run_binary(TARVONA_COMPANION_BINARY, dir,
                                     {"survey", "--cor", "poly", "--correlations", "SURVEY.pcr", "--observations", "300"});
  EXPECT_EQ(2, both.exit_code);
  EXPECT_NE(std::string::npos,
            both.errors.find("--cor poly reads the data set; --correlations gives the matrix itself"));
}

}  // namespace
}  // namespace tarvona::testing
