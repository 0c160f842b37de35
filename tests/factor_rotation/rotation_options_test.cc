// The entry's choices: names, bad options and loadings with their exact
// messages, non-convergence reported, one factor, and the alignment of
// factors (signs and order) with phi and T kept consistent.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "factor_rotation/rotation.h"
#include "factor_rotation/rotation_test_data.h"

namespace tarvona::testing {
namespace {

// The names must come back in exactly this order, not merely as a set; the five oblique names are
// picked out by hand, so every other listed name must report orthogonal.
TEST(RotationOptionsTest, NamesAndWhichAreOblique) {
  const std::vector<std::string> expected{"none",    "varimax",   "quartimax", "equamax",  "geominT", "bentlerT",
                                          "oblimin", "quartimin", "geominQ",   "bentlerQ", "promax"};
  EXPECT_EQ(rotation_names(), expected);
  for (const std::string& name : expected) {
    const bool oblique = name == "oblimin" || name == "quartimin" || name == "geominQ" || name == "bentlerQ" ||
                         name == "promax";
    EXPECT_EQ(is_oblique_rotation(name), oblique) << name;
  }
  // Names are matched case by case: "Promax" is not taken as promax and is reported as not
  // oblique.
  EXPECT_FALSE(is_oblique_rotation("Promax"));
}

// Apart from the one field it breaks, each row uses the same values (1000 iterations, 1 start,
// gamma 0, epsilon 0.01, kappa 4, the clean loadings), so each row shows which check fires and the
// exact text it produces.
TEST(RotationOptionsTest, BadOptionsAndLoadingsAreRefusedWithTheirMessages) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Eigen::MatrixXd with_nan = clean_simple_structure();
  // The zero-based position (4, 1) is reported one-based in the message, as variable 5 on factor
  // 2.
  with_nan(4, 1) = nan;
  const struct {
    const char* label;
    std::string criterion;
    int max_iterations;
    int starts;
    double gamma;
    double epsilon;
    double kappa;
    Eigen::MatrixXd loadings;
    std::string message;
  } cases[] = {
      {"unknown name", "Varimax", 1000, 1, 0.0, 0.01, 4.0, clean_simple_structure(),
       "unknown rotation \"Varimax\" (the rotations are none, varimax, quartimax, equamax, geominT, bentlerT, "
       "oblimin, quartimin, geominQ, bentlerQ, promax)"},
      {"no iterations", "oblimin", 0, 1, 0.0, 0.01, 4.0, clean_simple_structure(),
       "--max-iterations must be at least 1 (got 0)"},
      {"no starts", "geominQ", 1000, 0, 0.0, 0.01, 4.0, clean_simple_structure(),
       "--starts must be at least 1 (got 0)"},
      {"gamma not a number", "oblimin", 1000, 1, nan, 0.01, 4.0, clean_simple_structure(),
       "--gamma must be a number from -1000 to 1 (got nan)"},
      {"gamma above 1", "oblimin", 1000, 1, 1.5, 0.01, 4.0, clean_simple_structure(),
       "--gamma must be a number from -1000 to 1 (got 1.5)"},
      {"epsilon zero", "geominT", 1000, 1, 0.0, 0.0, 4.0, clean_simple_structure(),
       "--epsilon must be a positive number (got 0)"},
      {"kappa below 1", "promax", 1000, 1, 0.0, 0.01, 0.5, clean_simple_structure(),
       "--kappa must be a number of at least 1 (got 0.5)"},
      {"no loadings", "varimax", 1000, 1, 0.0, 0.01, 4.0, Eigen::MatrixXd(0, 2),
       "no loadings to rotate (0 variables, 2 factors)"},
      {"more factors than variables", "oblimin", 1000, 1, 0.0, 0.01, 4.0, Eigen::MatrixXd::Ones(2, 3),
       "cannot rotate 3 factors of 2 variables (more factors than variables)"},
      {"a loading not a number", "oblimin", 1000, 1, 0.0, 0.01, 4.0, with_nan,
       "the loading of variable 5 on factor 2 is not a finite number"},
  };
  // Only std::invalid_argument is caught, so any other exception type escapes and fails the test.
  // A call that returns normally is marked with ADD_FAILURE, which lets the loop go on to the
  // remaining cases.
  for (const auto& c : cases) {
    rotation_options options;
    options.criterion = c.criterion;
    options.max_iterations = c.max_iterations;
    options.starts = c.starts;
    options.gamma = c.gamma;
    options.epsilon = c.epsilon;
    options.kappa = c.kappa;
    try {
      rotate_loadings(c.loadings, options);
      ADD_FAILURE() << c.label << ": no exception";
    } catch (const std::invalid_argument& error) {
      // The whole text must match, including how the bad value is printed: a NaN shows as "nan",
      // 1.5 as "1.5" and 0.0 as "0".
      EXPECT_EQ(std::string(error.what()), c.message) << c.label;
    }
  }
}

TEST(RotationOptionsTest, NonConvergenceIsReported) {
  for (const std::string name : {"varimax", "oblimin", "geominQ", "promax"}) {
    rotation_options options;
    options.criterion = name;
    // A cap of two iterations is too few for these criteria on the survey loadings, so each run
    // must stop at the cap and report that it did not converge.
    options.max_iterations = 2;
    const rotation_result result = rotate_loadings(survey_loadings(), options);
    EXPECT_FALSE(result.converged) << name;
    EXPECT_EQ(result.iterations, 2) << name;
    // Still a rotation of the same model.
    const Eigen::MatrixXd common = survey_loadings() * survey_loadings().transpose();
    // An unconverged result must still reproduce the loadings' common part L L' through pattern
    // times phi times pattern', to within 1e-10.
    EXPECT_LT((result.pattern * result.phi * result.pattern.transpose() - common).cwiseAbs().maxCoeff(), 1e-10)
        << name;
  }
}

// A single factor has nothing to rotate against. The loadings sum to -1.6, so every criterion,
// even with three starts, only negates them, and phi stays the 1 x 1 identity.
TEST(RotationOptionsTest, OneFactorIsOnlySigned) {
  Eigen::MatrixXd loadings(4, 1);
  loadings << -0.7, -0.6, 0.2, -0.5;
  for (const std::string& name : rotation_names()) {
    rotation_options options;
    options.criterion = name;
    options.starts = 3;
    const rotation_result result = rotate_loadings(loadings, options);
    // pattern + loadings near zero means the pattern equals the negated loadings, to within 1e-15.
    EXPECT_LT((result.pattern + loadings).cwiseAbs().maxCoeff(), 1e-15) << name;
    EXPECT_EQ(result.phi, Eigen::MatrixXd::Identity(1, 1)) << name;
    EXPECT_TRUE(result.converged) << name;
  }
}

// The column sums are -0.4, 1.0 and 1.6, so only factor 0 is reflected. That negates phi's row and
// column 0, which gives -0.3 and 0.2. The factors are then ordered by variance, so new factor 0 is
// old factor 2, and new factor 2 is the reflected old factor 0.
TEST(FactorAlignmentTest, SignsThenOrdersByVarianceKeepingPhiAndTConsistent) {
  // Factor 0 sums negative and explains least; factor 2 explains most.
  rotation_result solution;
  solution.pattern.resize(4, 3);
  solution.pattern << -0.2, 0.5, 0.1,  //
      -0.3, 0.4, 0.0,                  //
      0.1, 0.0, 0.8,                   //
      0.0, 0.1, 0.7;
  solution.phi.resize(3, 3);
  solution.phi << 1.0, 0.3, -0.2,  //
      0.3, 1.0, 0.1,               //
      -0.2, 0.1, 1.0;
  // With phi = L L', the upper factor U = L' satisfies U'U = phi. This gives a valid T for phi
  // without any rotation having been run.
  solution.transformation = solution.phi.llt().matrixU();  // any T with T'T = phi
  // Reflecting and reordering factors must leave this common part unchanged; it is checked again
  // after alignment.
  const Eigen::MatrixXd original_common = solution.pattern * solution.phi * solution.pattern.transpose();
  const Eigen::MatrixXd original_t = solution.transformation;
  align_factors(solution);

  // After the first sign flips, diag(phi P'P) is 0.062, 0.366, 1.14: order 2, 1, 0.
  Eigen::MatrixXd expected_pattern(4, 3);
  expected_pattern << 0.1, 0.5, 0.2,  //
      0.0, 0.4, 0.3,                  //
      0.8, 0.0, -0.1,                 //
      0.7, 0.1, 0.0;
  Eigen::MatrixXd expected_phi(3, 3);
  expected_phi << 1.0, 0.1, 0.2,  //
      0.1, 1.0, -0.3,             //
      0.2, -0.3, 1.0;
  EXPECT_EQ(solution.pattern, expected_pattern);
  EXPECT_EQ(solution.phi, expected_phi);
  // Columns of T move with their factors, and a reflected factor's column is negated too: the old
  // column 0 comes back negated as column 2.
  EXPECT_EQ(solution.transformation.col(0), original_t.col(2));
  EXPECT_EQ(solution.transformation.col(2), -original_t.col(0));
  // The structure was left empty before the call, so this shows that align_factors fills it as the
  // new pattern times the new phi.
  EXPECT_LT((solution.structure - expected_pattern * expected_phi).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_LT((solution.pattern * solution.phi * solution.pattern.transpose() - original_common).cwiseAbs().maxCoeff(),
            1e-15);
}

}  // namespace
}  // namespace tarvona::testing
