// A run that computes scores keeps the observations of its correlation pass
// and scores from them: the score files must be the bytes of scoring from
// the raw data's text, and the cache must not outlive the scoring.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "association/correlation.h"
#include "run/run_settings.h"
#include "matrix/observation_cache.h"
#include "scoring/factor_scores.h"
#include "support/stage_fixture.h"

namespace tarvona {
namespace {

using testing::stage_fixture;

class cached_scores_test : public stage_fixture {
 protected:
  // Labels longer than a row label, values in several notations (exponents,
  // negative zero, many digits) and an odd number of observations.
  void write_data(int observations) {
    std::mt19937 generator(11);
    std::uniform_int_distribution<int> value(-99999, 99999);
    const char* forms[] = {"%.5f", "%.3e", "%.17g", "%g"};
    std::string data = std::to_string(observations) + " 4 \nA B C D \n";
    for (int t = 0; t < observations; ++t) {
      data += testing::numbered_label("a_long_observation_label_", static_cast<std::size_t>(t) + 1);
      for (int i = 0; i < 4; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, forms[(t + i) % 4], value(generator) / 997.0);
        data += std::string(" ") + (t == 3 && i == 1 ? "-0" : text);
      }
      data += " \n";
    }
    dir.write("T.dat", data);
  }

  void write_weights() {
    write_result("uwt", {{0.4, -0.1}, {0.3, 0.6}, {-0.2, 0.35}, {0.05, 0.5}}, {"A", "B", "C", "D"},
                 {"Factor1", "Factor2"});
    write_result("rwt", {{0.1, 0.2, 0.3}, {-0.4, 0.5, 0.6}, {0.7, -0.8, 0.9}, {1.0, 1.1, -1.2}},
                 {"A", "B", "C", "D"}, {"Factor1", "Factor2", "Factor3"});
  }
};

TEST_F(cached_scores_test, ScoresFromTheCacheAreTheBytesOfScoresFromTheText) {
  settings().compute_scores = true;
  write_data(301);
  write_weights();
  ASSERT_EQ(run_stage(compute_correlations), 0);
  ASSERT_TRUE(the_observation_cache().covers("T.dat", 4));
  EXPECT_TRUE(dir.exists("T.obs.partial"));
  ASSERT_EQ(run_stage([] {
              factor_scores('u');
              factor_scores('r');
            }),
            0);
  const std::string unrotated = dir.read("T.usc");
  const std::string rotated = dir.read("T.rsc");

  the_observation_cache().drop();
  EXPECT_FALSE(dir.exists("T.obs.partial"));
  ASSERT_EQ(run_stage([] {
              factor_scores('u');
              factor_scores('r');
            }),
            0);
  EXPECT_EQ(dir.read("T.usc"), unrotated);
  EXPECT_EQ(dir.read("T.rsc"), rotated);
}

TEST_F(cached_scores_test, OnlyARunThatComputesScoresKeepsTheObservations) {
  write_data(40);
  ASSERT_EQ(run_stage(compute_correlations), 0);
  EXPECT_FALSE(the_observation_cache().covers("T.dat", 4));
  EXPECT_FALSE(dir.exists("T.obs.partial"));
}

TEST_F(cached_scores_test, AFailedCorrelationPassLeavesNoUsableCache) {
  settings().compute_scores = true;
  write_data(40);
  std::string data = dir.read("T.dat");
  dir.write("T.dat", data.substr(0, data.size() / 2));
  EXPECT_EQ(run_stage(compute_correlations), 1);
  EXPECT_FALSE(the_observation_cache().covers("T.dat", 4));
  the_observation_cache().drop();
  EXPECT_FALSE(dir.exists("T.obs.partial"));
}

}  // namespace
}  // namespace tarvona
