// Every number of tarvona-scales against an independent numpy computation
// from the data (independent_scales.py), to 6 significant digits, on a
// table of scales: clean, reversed in the keys, a reversed item forgotten
// in the keys, reversed from a negative loading (also in a factor whose
// signs are turned), reversed in a nominal range, two items, two scales
// with two group factors, and the survey's three scales. The scale scores
// too.
#include <gtest/gtest.h>

#include <cmath>

#include "matrix/matrix.h"
#include "scales/scales_test_support.h"

namespace tarvona::testing {
namespace {

struct numbers_case {
  const char* name;
  const char* fixture;  ///< copied to DATA.dat
  std::string keys;     ///< written to keys.txt and given with --keys; empty: --from run
  std::string pattern;  ///< written to DATA.rev when not empty
  std::vector<std::string> options;
  std::vector<std::string> independent;  ///< omega's factor count, then the scales as numpy takes them
};

std::vector<numbers_case> numbers_cases() {
  // A pattern as a rotated run leaves it: B3 loads negatively, so it is
  // reversed; D1 stays below 0.30 and C2 is alone on its factor.
  const std::string pattern =
      "10 3 \r\nFactor1 Factor2 Factor3 \r\nA1 0.81 0.02 0.1 \r\nA2 0.7 0.1 0 \r\nA3 0.69 -0.05 0.1 \r\n"
      "A4 0.6 0.1 -0.1 \r\nB1 0.1 0.72 0 \r\nB2 0 0.6 0.05 \r\nB3 0.1 -0.61 0 \r\nB4 0.05 0.7 0 \r\n"
      "D1 0.2 0.1 -0.25 \r\nC2 0.1 0.3 0.55 \r\n";
  // The same with the second factor's signs turned, as varimax may leave
  // it: B3 is still the one item against its factor.
  const std::string turned =
      "8 2 \r\nFactor1 Factor2 \r\nA1 0.81 -0.02 \r\nA2 0.7 -0.1 \r\nA3 0.69 0.05 \r\nA4 0.6 -0.1 \r\n"
      "B1 0.1 -0.72 \r\nB2 0 -0.6 \r\nB3 0.1 0.61 \r\nB4 0.05 -0.7 \r\n";
  return {
      {"clean", "scales_items.dat", "Clean: A1 A2 A3 A4\n", "", {}, {"1", "Clean=A1,A2,A3,A4"}},
      {"reversed in the keys",
       "scales_items.dat",
       "Mixed: B1 B2 -B3 B4\n",
       "",
       {},
       {"1", "Mixed=B1,B2,-B3,B4"}},
      {"reversed item forgotten",
       "scales_items.dat",
       "Forgot: B1 B2 B3 B4\n",
       "",
       {},
       {"1", "Forgot=B1,B2,B3,B4"}},
      {"reversed in a nominal range",
       "scales_items.dat",
       "Mixed: B1 B2 -B3 B4\n",
       "",
       {"--reverse-range", "0,6"},
       {"1", "--range", "0,6", "Mixed=B1,B2,-B3,B4"}},
      {"reversed from a negative loading",
       "scales_items.dat",
       "",
       pattern,
       {"--from", "run"},
       {"2", "Factor1=A1,A2,A3,A4", "Factor2=B1,B2,-B3,B4"}},
      {"reversed in a factor with its signs turned",
       "scales_items.dat",
       "",
       turned,
       {"--from", "run"},
       {"2", "Factor1=A1,A2,A3,A4", "Factor2=B1,B2,-B3,B4"}},
      {"two items", "scales_items.dat", "Pair: C1 C2\n", "", {}, {"1", "Pair=C1,C2"}},
      {"two scales, two group factors",
       "scales_items.dat",
       "A: A1 A2 A3 A4\nB: B1 B2 -B3 B4\n",
       "",
       {},
       {"2", "A=A1,A2,A3,A4", "B=B1,B2,-B3,B4"}},
      {"survey",
       "",
       survey_keys,
       "",
       {},
       {"3", "Health=SLEEP,ENERGY,FITNESS,APPETITE", "Social=FRIENDS,FAMILY,CLUBS,TALK",
        "Work=PAY,TASKS,BOSS,CAREER"}},
  };
}

void expect_agrees(const nlohmann::json& expected, const nlohmann::json& actual, const std::string& what,
                   double tolerance = 1e-6) {
  if (expected.is_null()) {
    EXPECT_TRUE(actual.is_null()) << what << ": numpy has none, tarvona-scales " << actual;
    return;
  }
  ASSERT_TRUE(actual.is_number()) << what << ": numpy " << expected << ", tarvona-scales " << actual;
  const double e = expected.get<double>(), a = actual.get<double>();
  EXPECT_LE(std::abs(e - a), tolerance * std::max(std::abs(e), std::abs(a)) + 1e-12)
      << what << ": numpy " << e << ", tarvona-scales " << a;
}

TEST(ScalesNumbersTest, AgreeWithAnIndependentNumpyComputation) {
  for (const numbers_case& test : numbers_cases()) {
    SCOPED_TRACE(test.name);
    temp_dir dir;
    if (*test.fixture)
      dir.copy_fixture(test.fixture, "DATA.dat");
    else
      dir.write("DATA.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    std::vector<std::string> args = {"data", "--scores"};
    if (!test.keys.empty()) {
      dir.write("keys.txt", test.keys);
      args.insert(args.end(), {"--keys", "keys.txt"});
    }
    if (!test.pattern.empty()) dir.write("DATA.rev", test.pattern);
    args.insert(args.end(), test.options.begin(), test.options.end());
    const run_result run = run_scales(dir, args);
    ASSERT_EQ(0, run.exit_code) << run.errors;
    const nlohmann::json ours = nlohmann::json::parse(dir.read("DATA.scales.json"));

    std::vector<std::string> independent = {dir.file("DATA.dat")};
    independent.insert(independent.end(), test.independent.begin(), test.independent.end());
    const nlohmann::json numpy = independent_scales(independent);
    ASSERT_TRUE(numpy.is_object()) << "independent_scales.py printed nothing (numpy for /usr/bin/python3?)";

    ASSERT_EQ(numpy["scales"].size(), ours["scales"].size());
    for (std::size_t s = 0; s < numpy["scales"].size(); ++s) {
      const nlohmann::json& expected = numpy["scales"][s];
      const nlohmann::json& actual = ours["scales"][s];
      const std::string scale = expected["name"].get<std::string>();
      EXPECT_EQ(expected["name"], actual["name"]);
      for (const char* key : {"alpha", "std_alpha", "lambda6", "omega_total", "average_r", "median_r",
                              "signal_noise", "mean", "sd"})
        expect_agrees(expected[key], actual[key], scale + " " + key);
      expect_agrees(expected["alpha_ci"][0], actual["alpha_ci"][0], scale + " alpha_ci lower");
      expect_agrees(expected["alpha_ci"][1], actual["alpha_ci"][1], scale + " alpha_ci upper");
      ASSERT_EQ(expected["item_stats"].size(), actual["item_stats"].size());
      for (std::size_t i = 0; i < expected["item_stats"].size(); ++i) {
        const nlohmann::json& item = expected["item_stats"][i];
        const std::string name = scale + " " + item["item"].get<std::string>();
        EXPECT_EQ(item["item"], actual["item_stats"][i]["item"]);
        for (const char* key : {"mean", "sd", "r_drop", "r_cor", "alpha_if_dropped"})
          expect_agrees(item[key], actual["item_stats"][i][key], name + " " + key);
      }
    }

    // Omega hierarchical rests on a rotation that stops when its gradient is
    // below 1e-5, so its figures agree to about that.
    if (numpy["omega"].is_null()) {
      EXPECT_TRUE(ours["omega"]["omega_h"].is_null());
    } else {
      for (const char* key : {"omega_h", "omega_total", "ecv"})
        expect_agrees(numpy["omega"][key], ours["omega"][key], std::string("omega ") + key, 1e-4);
    }

    // The scores file holds each score to 6 significant digits.
    const matrix scores = matrix::from_file(dir.file("DATA.ssc"));
    ASSERT_EQ(numpy["scores"].size(), static_cast<std::size_t>(scores.ncols()));
    for (int s = 0; s < scores.ncols(); ++s) {
      ASSERT_EQ(numpy["scores"][s].size(), static_cast<std::size_t>(scores.nrows()));
      EXPECT_EQ(ours["scales"][s]["name"].get<std::string>(), scores.getcollab(s));
      for (int o = 0; o < scores.nrows(); ++o)
        expect_agrees(numpy["scores"][s][o], scores.at(o, s), "score " + std::to_string(o + 1), 5e-6);
    }
  }
}

}  // namespace
}  // namespace tarvona::testing
