// Matching a solution's factors to a target's: a solution whose factors are
// the target's swapped and reflected comes back as the target, with its
// factor correlations carried along; a solution in which two factors are
// closest to the same target factor is refused and left as it was.
#include <gtest/gtest.h>

#include "factor_rotation/target_matching.h"

namespace tarvona::testing {
namespace {

Eigen::MatrixXd target_pattern() {
  Eigen::MatrixXd pattern(6, 3);
  pattern << 0.8, 0.1, 0.0,  //
      0.7, 0.0, 0.1,         //
      0.1, 0.6, 0.0,         //
      0.0, 0.7, -0.1,        //
      0.0, 0.1, 0.5,         //
      -0.1, 0.0, 0.6;
  return pattern;
}

Eigen::MatrixXd target_phi() {
  Eigen::MatrixXd phi(3, 3);
  phi << 1.0, 0.3, -0.2,  //
      0.3, 1.0, 0.4,      //
      -0.2, 0.4, 1.0;
  return phi;
}

rotation_result solution_of(const Eigen::MatrixXd& pattern, const Eigen::MatrixXd& phi) {
  rotation_result solution;
  solution.pattern = pattern;
  solution.phi = phi;
  solution.structure = pattern * phi;
  solution.transformation = Eigen::MatrixXd::Identity(pattern.cols(), pattern.cols());
  solution.orthogonal = false;
  return solution;
}

TEST(TargetMatchingTest, UndoesASwapAndAReflection) {
  // The solution's factor 1 is the target's factor 3 reflected, its factor 2
  // the target's factor 1, its factor 3 the target's factor 2 reflected.
  Eigen::MatrixXd permutation = Eigen::MatrixXd::Zero(3, 3);
  permutation(2, 0) = -1.0;
  permutation(0, 1) = 1.0;
  permutation(1, 2) = -1.0;
  // Sampling noise that keeps every factor closest to its own.
  Eigen::MatrixXd noise(6, 3);
  noise << 0.02, -0.01, 0.0, 0.0, 0.01, -0.02, 0.01, 0.0, 0.0, -0.01, 0.0, 0.02, 0.0, 0.0, 0.01, 0.01, -0.02, 0.0;
  const Eigen::MatrixXd target = target_pattern();
  rotation_result solution =
      solution_of((target + noise) * permutation, permutation.transpose() * target_phi() * permutation);
  solution.transformation = permutation;

  ASSERT_TRUE(match_to_target(solution, target));
  EXPECT_LT((solution.pattern - (target + noise)).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_LT((solution.phi - target_phi()).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_LT((solution.structure - (target + noise) * target_phi()).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_LT((solution.transformation - Eigen::MatrixXd::Identity(3, 3)).cwiseAbs().maxCoeff(), 1e-15);
  const Eigen::MatrixXd congruence = factor_congruence(solution.pattern, target);
  for (Eigen::Index k = 0; k < 3; ++k) EXPECT_GT(congruence(k, k), 0.99);
}

TEST(TargetMatchingTest, RefusesTwoFactorsClosestToOneTarget) {
  // Factors 1 and 2 both look most like the target's factor 1.
  Eigen::MatrixXd pattern = target_pattern();
  pattern.col(1) = pattern.col(0) + 0.3 * pattern.col(1);
  const rotation_result before = solution_of(pattern, target_phi());
  rotation_result solution = before;
  EXPECT_FALSE(match_to_target(solution, target_pattern()));
  EXPECT_EQ(before.pattern, solution.pattern);
  EXPECT_EQ(before.phi, solution.phi);
}

TEST(TargetMatchingTest, CongruenceIsTuckers) {
  Eigen::MatrixXd a(3, 2), b(3, 1);
  a << 1.0, 0.0, 2.0, 0.0, 2.0, 0.0;
  b << 2.0, -1.0, 2.0;
  const Eigen::MatrixXd congruence = factor_congruence(a, b);
  EXPECT_DOUBLE_EQ(4.0 / 9.0, congruence(0, 0));  // (2 - 2 + 4) / (3 * 3)
  EXPECT_EQ(0.0, congruence(1, 0));               // an empty column
}

}  // namespace
}  // namespace tarvona::testing
