// Auto classification: the class rule, sign normalisation and the
// membership file.
#include "scoring/classification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_settings.h"
#include "support/stage_fixture.h"

namespace tarvona {
namespace {

using testing::stage_fixture;

// Writes loading matrices as stage results and reads the membership file back, column by column,
// after classify_observations.
class classification_test : public stage_fixture {
 protected:
  // Rows are labelled P1, P2, … and columns Factor1, Factor2, …; rows must not be empty, since
  // rows[0] fixes the factor count.
  void write_loadings(const char* extension, const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < rows.size(); ++i) labels.push_back(testing::numbered_label("P", i + 1));
    std::vector<std::string> factors;
    for (std::size_t j = 0; j < rows[0].size(); ++j)
      factors.push_back(testing::numbered_label("Factor", j + 1));
    write_result(extension, rows, labels, factors);
  }

  // Column 0 is URClass; column 1 is RClass, present only when the rotated solution is classified.
  std::vector<double> classes(int column) {
    matrix membership = matrix::from_file(settings().membership_name);
    std::vector<double> result;
    for (int i = 0; i < membership.nrows(); ++i) result.push_back(membership.val(i, column));
    return result;
  }
};

// Each case is one observation with two loadings; the expected value is the 1-based factor it
// joins, 0 for none, and the stage must print nothing.
TEST_F(classification_test, ClassRuleWithMinimumLoadingOneHalf) {
  struct rule_case {
    double first, second;
    double expected;
  };
  // Both comparisons are strict: 0.5 is not above 0.5, 0.3 is still at most
  // 0.3, and a later loading equal to the running maximum changes nothing.
  const std::vector<rule_case> cases = {
      {0.2, 0.7, 2}, {0.6, 0.2, 1}, {0.8, 0.75, 1}, {0.4, 0.8, 0},
      {0.5, 0.3, 0}, {0.3, 0.6, 2}, {0.7, 0.7, 1},
  };
  std::vector<std::vector<double>> rows;
  for (const rule_case& test : cases) rows.push_back({test.first, test.second});
  write_loadings("uev", rows);
  ASSERT_EQ(run_stage(classify_observations), 0);
  EXPECT_EQ(console_text, "");
  std::vector<double> found = classes(0);
  ASSERT_EQ(found.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(found[i], cases[i].expected) << cases[i].first << ", " << cases[i].second;
  }
}

// Class 1 has two negative members and one positive, so it is turned: the negatives become 1 and
// the positive -1. Class 2 has one of each, so it keeps its signs and its negative member is -2.
TEST_F(classification_test, ClassesWithMoreNegativeMembersAreTurnedAround) {
  write_loadings("uev", {
                            {-0.8, 0.1},  // class 1, negative
                            {-0.7, 0.2},  // class 1, negative
                            {0.9, 0.0},   // class 1, positive
                            {0.1, -0.6},  // class 2, negative
                            {0.2, 0.9},   // class 2, positive
                            {0.0, 0.1},   // unclassified
                        });
  ASSERT_EQ(run_stage(classify_observations), 0);
  EXPECT_EQ(classes(0), (std::vector<double>{1, 1, -1, -2, 2, 0}));
  EXPECT_EQ(dir.read("membership.dat"),
            "6 1 \r\nURClass \r\nP1 1 \r\nP2 1 \r\nP3 -1 \r\nP4 -2 \r\nP5 2 \r\nP6 0 \r\n");
}

// With the minimum at 0.15 the secondary limit is -0.05; every observation, even one loading 0.9,
// stays at 0.
TEST_F(classification_test, AMinimumLoadingBelowPointTwoClassifiesNothing) {
  settings().min_loading = 0.15;
  settings().secondary_loading = 0.15 - 0.2;
  write_loadings("uev", {{0.9, 0.1}, {0.1, 0.9}, {-0.5, 0.2}});
  ASSERT_EQ(run_stage(classify_observations), 0);
  EXPECT_EQ(classes(0), (std::vector<double>{0, 0, 0}));
}

// URClass comes from the uev file and RClass from rev. P2 loads 0.6 and -0.6 and still joins class
// 1, and P3's 0.41 stays below the minimum, so its RClass is 0.
TEST_F(classification_test, ARotatedSolutionGetsItsOwnColumnInTheNamedFile) {
  settings().rotate = true;
  settings().membership_name = "GROUPS";
  write_loadings("uev", {{0.6, 0.6}, {0.6, -0.6}, {0.4, 0.1}});
  write_loadings("rev", {{0.85, 0.1}, {0.1, -0.85}, {0.1, 0.41}});
  ASSERT_EQ(run_stage(classify_observations), 0);
  EXPECT_FALSE(dir.exists("membership.dat"));
  EXPECT_EQ(dir.read("GROUPS"), "3 2 \r\nURClass RClass \r\nP1 1 1 \r\nP2 1 2 \r\nP3 0 0 \r\n");
}

// The stage fails with status 1, and the console holds only the matrix writer's message, with no
// fatal-error banner.
TEST_F(classification_test, AnEmptyMembershipNameEndsWithTheWritersOpenError) {
  settings().membership_name = "";
  write_loadings("uev", {{0.9, 0.1}, {0.1, 0.9}});
  EXPECT_EQ(run_stage(classify_observations), 1);
  EXPECT_EQ(console_text, "Matrix: CANNOT OPEN OUTPUT MATRIX FILE \n");
}

}  // namespace
}  // namespace tarvona
