// tarvona-efa --cor poly --method dwls|uls against lavaan's efa(ordered =
// TRUE, estimator = "WLSMV" / "ULSMV") on the first eight survey items,
// two factors, geomin and oblimin as efa() sets them (numbers stored by
// tests/data/ordinal_lavaan.R).
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

/// The first eight columns of the survey as a data set of their own.
std::string eight_items() {
  std::istringstream in(read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  int rows = 0, columns = 0;
  in >> rows >> columns;
  std::string text = std::to_string(rows) + " 8\n", word;
  for (int j = 0; j < columns; ++j) {
    in >> word;
    if (j < 8) text += word + " ";
  }
  text += "\n";
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j <= columns; ++j) {
      in >> word;
      if (j <= 8) text += word + " ";
    }
    text += "\n";
  }
  return text;
}

struct lavaan_case {
  const char* name;  ///< the reference's prefix
  std::vector<std::string> args;
};

class EfaOrdinalTest : public ::testing::TestWithParam<lavaan_case> {};

TEST_P(EfaOrdinalTest, MatchesLavaan) {
  const lavaan_case& data = GetParam();
  const auto reference = reference_values(read_file(std::string(TARVONA_TEST_DATA) + "/ordinal_lavaan.txt"));
  const std::string name = data.name;
  temp_dir dir;
  dir.write("EIGHT.dat", eight_items());
  std::vector<std::string> args = {"EIGHT", "--cor", "poly", "--factors", "2"};
  args.insert(args.end(), data.args.begin(), data.args.end());
  const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, args);
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const json document = json::parse(dir.read("EIGHT.efa.json"));
  EXPECT_TRUE(document["converged"].get<bool>());

  // lavaan orders and signs the factors its own way: match each of ours
  // with its column.
  const std::vector<double>& loadings = reference.at(name + "_loadings");
  ASSERT_EQ(loadings.size(), 16u);
  int best_order = 0;
  double best = INFINITY;
  std::vector<double> sign(2, 1.0);
  for (int order = 0; order < 2; ++order) {
    std::vector<double> signs(2);
    double largest = 0.0;
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t theirs = order == 0 ? k : 1 - k;
      double dot = 0.0;
      for (std::size_t i = 0; i < 8; ++i) dot += document["loadings"][i][k].get<double>() * loadings[i * 2 + theirs];
      signs[k] = dot < 0.0 ? -1.0 : 1.0;
      for (std::size_t i = 0; i < 8; ++i)
        largest = std::fmax(largest, std::fabs(signs[k] * document["loadings"][i][k].get<double>() -
                                                loadings[i * 2 + theirs]));
    }
    if (largest < best) {
      best = largest;
      best_order = order;
      sign = signs;
    }
  }
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t theirs = best_order == 0 ? k : 1 - k;
      EXPECT_NEAR(sign[k] * document["loadings"][i][k].get<double>(), loadings[i * 2 + theirs], 1e-4)
          << "loading " << i << ", " << k;
    }
    EXPECT_NEAR(document["uniquenesses"][i].get<double>(), reference.at(name + "_residual_variances")[i], 1e-5)
        << "residual variance " << i;
  }
  EXPECT_NEAR(sign[0] * sign[1] * document["phi"][0][1].get<double>(), reference.at(name + "_phi")[0], 1e-4);
  // The thresholds are the items' own (saturated).
  const std::vector<double>& thresholds = reference.at("gamma_thresholds");
  EXPECT_NEAR(document["thresholds"]["SLEEP"][0].get<double>(), thresholds[0], 1e-12);
  EXPECT_NEAR(document["thresholds"]["FRIENDS"][5].get<double>(), thresholds[29], 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EfaOrdinalTest,
    ::testing::Values(
        lavaan_case{"wlsmv_geomin", {"--method", "dwls", "--rotate", "geominQ", "--epsilon", "0.001", "--starts", "30"}},
        lavaan_case{"wlsmv_oblimin", {"--method", "dwls", "--rotate", "oblimin"}},
        lavaan_case{"ulsmv_geomin", {"--method", "uls", "--rotate", "geominQ", "--epsilon", "0.001", "--starts", "30"}},
        lavaan_case{"ulsmv_oblimin", {"--method", "uls", "--rotate", "oblimin"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvona::testing
