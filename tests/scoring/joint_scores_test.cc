// The joint score pass: the unrotated and rotated scores from one read of
// the raw data must be the files and messages of two separate passes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "run/run_settings.h"
#include "scoring/factor_scores.h"
#include "scoring/scoring_weights.h"
#include "support/stage_fixture.h"

namespace tarvona {
namespace {

using testing::stage_fixture;

class joint_scores_test : public stage_fixture {
 protected:
  // Three variables; two unrotated factors and nine rotated ones, so the
  // rotated weights span two blocks of the product.
  void write_inputs() {
    write_result("mns", {{10.5, -2.25, 0.125}}, {}, {"A", "B", "C"});
    write_result("sig", {{2.5, 0.75, 1.5}}, {}, {"A", "B", "C"});
    write_result("uwt", {{0.4, -0.1}, {0.3, 0.6}, {-0.2, 0.35}}, {"A", "B", "C"}, {"Factor1", "Factor2"});
    std::vector<std::vector<double>> rotated(3);
    std::vector<std::string> factors;
    for (int j = 0; j < 9; ++j) {
      factors.push_back(testing::numbered_label("Factor", static_cast<std::size_t>(j) + 1));
      for (int i = 0; i < 3; ++i) rotated[static_cast<std::size_t>(i)].push_back(0.1 * (j + 1) - 0.37 * i);
    }
    write_result("rwt", rotated, {"A", "B", "C"}, factors);
  }

  void write_data(int observations) {
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> thousandths(-30000, 30000);
    std::string data = std::to_string(observations) + " 3 \nA B C \n";
    for (int t = 0; t < observations; ++t) {
      data += testing::numbered_label("observation", static_cast<std::size_t>(t) + 1);
      for (int i = 0; i < 3; ++i) data += " " + std::to_string(thousandths(generator) / 1000.0);
      data += " \n";
    }
    dir.write("T.dat", data);
  }
};

TEST_F(joint_scores_test, OnePassWritesTheBytesOfTwoPasses) {
  write_inputs();
  write_data(300);
  ASSERT_EQ(run_stage([] {
              factor_scores('u');
              factor_scores('r');
            }),
            0);
  const std::string unrotated = dir.read("T.usc");
  const std::string rotated = dir.read("T.rsc");
  std::remove(dir.file("T.usc").c_str());
  std::remove(dir.file("T.rsc").c_str());

  ASSERT_EQ(run_stage([this] {
              std::unique_ptr<rotated_scores> pending = factor_scores_with_rotated();
              ASSERT_NE(pending, nullptr);
              EXPECT_FALSE(dir.exists("T.rsc")) << "published before its time";
              pending->publish();
            }),
            0);
  EXPECT_EQ(console_text, "");
  EXPECT_EQ(dir.read("T.usc"), unrotated);
  EXPECT_EQ(dir.read("T.rsc"), rotated);
  EXPECT_FALSE(dir.exists("T.rsc.partial"));
}

// A raw data file shorter than announced: the unrotated file holds what two
// passes would have left, and an earlier rotated file is untouched, as the
// second pass would never have opened it.
TEST_F(joint_scores_test, AFailedReadLeavesTheRotatedFileAsItWas) {
  write_inputs();
  write_result("uev", {{0.8, 0.2}, {0.6, -0.5}, {0.4, 0.7}}, {"A", "B", "C"}, {"Factor1", "Factor2"});
  write_result("rev", {{0.82, 0.1}, {0.7, -0.35}, {0.25, 0.77}}, {"A", "B", "C"}, {"Factor1", "Factor2"});
  write_result("uel", {{1.16, 0.78}}, {}, {"Factor1", "Factor2"});
  dir.write("T.dat", "3 3\nA B C\nx 13 0 0\ny 8 -3 1\n");
  dir.write("T.rsc", "earlier run\n");
  settings().rotate = true;
  EXPECT_EQ(run_stage(score_factors), 1);
  EXPECT_EQ(console_text, "\n<<**** FATAL ERROR ****>>\nSCORE: ERROR IN RAW DATA FILE T.USC\n");
  EXPECT_EQ(dir.read("T.rsc"), "earlier run\n");
  EXPECT_FALSE(dir.exists("T.rsc.partial"));
  const std::string unrotated = dir.read("T.usc");
  EXPECT_EQ(unrotated.substr(0, 21), "3 2\r\nFactor1 Factor2 ");
  console_text.clear();
  EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
  EXPECT_EQ(dir.read("T.usc"), unrotated);
}

// Whatever the second pass would report or read differently sends the run
// down the two-pass path; the unrotated file is written all the same.
TEST_F(joint_scores_test, FallsBackToASecondPass) {
  struct fallback_case {
    const char* name;
    std::function<void()> prepare;
  };
  const std::vector<fallback_case> cases = {
      {"rotated weights unreadable", [this] { dir.write("T.rwt", "2 2\nx\n"); }},
      {"rotated weights of other rows", [this] { write_result("rwt", {{1.0}, {0.0}}, {"A", "B"}, {"Rot"}); }},
      {"no temporary file", [this] { ASSERT_EQ(mkdir(dir.file("T.rsc.partial").c_str(), 0755), 0); }},
  };
  for (const fallback_case& test : cases) {
    SCOPED_TRACE(test.name);
    write_inputs();
    write_data(4);
    test.prepare();
    console_text.clear();
    ASSERT_EQ(run_stage([] { EXPECT_EQ(factor_scores_with_rotated(), nullptr); }), 0);
    EXPECT_EQ(console_text, "");
    EXPECT_EQ(dir.read("T.usc").substr(0, 5), "4 2\r\n");
    EXPECT_FALSE(dir.exists("T.rsc"));
    std::remove(dir.file("T.usc").c_str());
    std::remove(dir.file("T.rsc.partial").c_str());
  }
}

}  // namespace
}  // namespace tarvona
