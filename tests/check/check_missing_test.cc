// tarvona-check on the survey with missing answers (NA): the pairwise
// counts it writes beside the data set, the JSON's record, listwise
// deletion, and what it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

// Runs the companion binary rather than tarvona itself, in dir with the given arguments, and
// returns its exit code, output and errors.
run_result check(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

TEST(CheckMissingTest, CountsMethodsAndRefusals) {
  temp_dir dir;
  dir.write("SURVEY_NA.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY_NA.dat"));
  // With no --missing option the JSON's record is expected to say pairwise: 266 of 300
  // observations are complete, SLEEP has 4 missing cells, and the pairs of variables keep between
  // 282 and 298 observations.
  const run_result pairwise = check(dir, {"SURVEY_NA", "--iterations", "20", "--json", "pairwise.json"});
  ASSERT_EQ(0, pairwise.exit_code) << pairwise.errors;
  const json document = json::parse(dir.read("pairwise.json"));
  const json& missing = document["missing"];
  EXPECT_EQ(missing["method"], "pairwise");
  EXPECT_EQ(missing["complete"], 266);
  EXPECT_EQ(missing["cells"]["SLEEP"], 4);
  EXPECT_EQ(missing["pairwise_n"]["smallest"], 282);
  EXPECT_EQ(missing["pairwise_n"]["largest"], 298);
  // The .pwn file written beside the data set must match the JSON's 12 by 12 pairwise counts, cell
  // for cell.
  const matrix counts = matrix::from_file(dir.file("SURVEY_NA.pwn"));
  ASSERT_EQ(counts.nrows(), 12);
  for (int j = 0; j < 12; ++j)
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(counts.at(j, k), missing["pairwise_n"]["matrix"][j][k].get<double>());
  EXPECT_EQ(document["data"]["observations"], 300);

  // Listwise analyses only the 266 complete observations, so the report gives 266 observations
  // while still counting all 63 missing cells.
  const run_result listwise = check(dir, {"SURVEY_NA", "--iterations", "20", "--missing", "listwise"});
  ASSERT_EQ(0, listwise.exit_code) << listwise.errors;
  EXPECT_NE(
      listwise.output.find("  Observations: 266\n  Variables: 12\n  Missing answers: 63 cells; 266 of 300 "
                           "observations complete; listwise, the\n    266 complete observations analysed\n"),
      std::string::npos)
      << listwise.output;

  // A fresh directory that holds only the data, so the check that no .pwn is written cannot be met
  // by the file the pairwise run left in dir.
  temp_dir refused;
  refused.write("SURVEY_NA.dat", dir.read("SURVEY_NA.dat"));
  const run_result poly = check(refused, {"SURVEY_NA", "--cor", "poly"});
  EXPECT_NE(0, poly.exit_code);
  EXPECT_EQ(
      poly.errors,
      "tarvona-check: SURVEY_NA.dat: observation 1 (R001) has a missing value (NA); --cor poly does not take "
      "missing answers yet (--missing listwise leaves such observations out)\n");
  EXPECT_FALSE(refused.exists("SURVEY_NA.pwn"));
}

}  // namespace
}  // namespace tarvona::testing
