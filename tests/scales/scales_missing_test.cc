// tarvona-scales on the survey with missing answers (NA): each pair's
// covariance over its joint answers gives psych's alpha (use = "pairwise"),
// its item statistics and alpha if dropped; listwise takes the complete
// observations; what cannot be done yet is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scales/scales_test_support.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

// Reads a file from the source tree's examples directory; each test copies SURVEY_NA.dat and
// survey.keys into a fresh temporary directory from it.
std::string example(const std::string& name) {
  return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/" + name);
}

// No --missing is given, so the report shows which method the binary applies on its own. Psych's
// reference values are looked up by a scale's first item: alpha_X holds alpha, std_alpha, lambda6
// and average_r in that order.
TEST(ScalesMissingTest, PairwiseAlphaIsPsychs) {
  const auto psych =
      reference_values(read_file(std::string(TARVONA_TEST_DATA) + "/missing_survey_psych.txt"));
  temp_dir dir;
  dir.write("SURVEY_NA.dat", example("SURVEY_NA.dat"));
  dir.write("keys.txt", example("survey.keys"));
  const run_result run = run_scales(dir, {"SURVEY_NA", "--keys", "keys.txt", "--json", "out.json"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  // The report splits the pairwise n range over two lines; the whole text, with its break and
  // indent, must match as one substring.
  EXPECT_NE(run.output.find("  Missing answers: 63 cells; 266 of 300 observations complete; pairwise, n\n"
                            "    from 282 to 298\n"),
            std::string::npos)
      << run.output;
  const json document = json::parse(dir.read("out.json"));
  EXPECT_EQ(document["missing"]["method"], "pairwise");
  // PAY alone accounts for 11 of the 63 missing cells.
  EXPECT_EQ(document["missing"]["cells"]["PAY"], 11);
  // Scale names are not compared; the first item alone ties each scale to its reference entries.
  for (const json& scale : document["scales"]) {
    const std::string first = scale["items"][0];
    SCOPED_TRACE(first);
    const std::vector<double>& totals = psych.at("alpha_" + first);
    EXPECT_NEAR(scale["alpha"].get<double>(), totals[0], 1e-9);
    EXPECT_NEAR(scale["std_alpha"].get<double>(), totals[1], 1e-9);
    EXPECT_NEAR(scale["lambda6"].get<double>(), totals[2], 1e-9);
    EXPECT_NEAR(scale["average_r"].get<double>(), totals[3], 1e-9);
    // The first four item_stats entries are compared, in key order, with psych's r_drop and
    // alpha-if-dropped vectors.
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(scale["item_stats"][i]["r_drop"].get<double>(), psych.at("r_drop_" + first)[i], 1e-9);
      EXPECT_NEAR(scale["item_stats"][i]["alpha_if_dropped"].get<double>(),
                  psych.at("alpha_drop_" + first)[i], 1e-9);
    }
  }
}

// Listwise keeps only the complete observations: the header must start the output and count 266,
// the same figure the pairwise report gives as complete out of 300.
TEST(ScalesMissingTest, ListwiseAndRefusals) {
  temp_dir dir;
  dir.write("SURVEY_NA.dat", example("SURVEY_NA.dat"));
  dir.write("keys.txt", example("survey.keys"));
  const run_result listwise = run_scales(dir, {"SURVEY_NA", "--keys", "keys.txt", "--missing", "listwise"});
  ASSERT_EQ(0, listwise.exit_code) << listwise.errors;
  EXPECT_EQ(listwise.output.rfind("Scales of SURVEY_NA.dat: 266 observations, 3 scales\n", 0), 0u)
      << listwise.output;
  // A case's extra arguments are appended to the shared base arguments, and its exact stderr text
  // is expected.
  struct refusal {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<refusal> cases = {
      {{"--scores"},
       "tarvona-scales: SURVEY_NA.dat: observation 1 (R001) has a missing value (NA); scale scores of "
       "observations "
       "with missing answers are not available yet\n"},
      {{"--missing", "fiml"},
       "tarvona-scales: SURVEY_NA.dat: the missing values (NA) cannot be estimated by fiml yet; use "
       "--missing "
       "pairwise or listwise\n"},
  };
  // Each case gets its own directory, so an output file left by one case cannot satisfy or spoil
  // the next.
  for (const refusal& each : cases) {
    temp_dir dir;
    dir.write("SURVEY_NA.dat", example("SURVEY_NA.dat"));
    dir.write("keys.txt", example("survey.keys"));
    std::vector<std::string> args = {"SURVEY_NA", "--keys", "keys.txt", "-o", "."};
    args.insert(args.end(), each.args.begin(), each.args.end());
    const run_result run = run_scales(dir, args);
    EXPECT_NE(0, run.exit_code);
    EXPECT_EQ(run.errors, each.message);
    // With -o . the outputs would land in the directory, so their absence shows a refusal writes
    // neither the JSON nor the scores file.
    EXPECT_FALSE(dir.exists("SURVEY_NA.scales.json"));
    EXPECT_FALSE(dir.exists("SURVEY_NA.ssc"));
  }
}

}  // namespace
}  // namespace tarvona::testing
