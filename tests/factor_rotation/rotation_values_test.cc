// Rotated loadings, factor correlations and criterion values against the
// numpy rotations of independent_rotation.py (written afresh from the
// published algorithms), for every criterion on every loading matrix of the
// table, with default and with changed parameters.
#include <gtest/gtest.h>

#include "factor_rotation/rotation.h"
#include "factor_rotation/rotation_test_data.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

std::string joined_names() {
  std::string names;
  for (const std::string& name : rotation_names()) {
    if (name != "none") names += (names.empty() ? "" : ",") + name;
  }
  return names;
}

// Rotates `loadings` by every criterion with `options` (criterion aside),
// numpy given the same options as `arguments`, and compares.
void expect_same_as_numpy(const loading_case& data, rotation_options options, const std::string& arguments) {
  ASSERT_GT(data.loadings.rows(), 0) << data.name << ": no loadings (numpy for /usr/bin/python3?)";
  const std::string file = write_matrix_file(data.loadings, data.name + ".txt");
  const auto expected = reference_values(run_independent("rotate " + joined_names() + " '" + file + "' " + arguments));
  const Eigen::Index p = data.loadings.rows();
  const Eigen::Index k = data.loadings.cols();
  for (const std::string& name : rotation_names()) {
    if (name == "none") continue;
    SCOPED_TRACE(data.name + ", " + name + (arguments.empty() ? "" : ", " + arguments));
    ASSERT_EQ(expected.count(name + ".pattern"), 1u) << "independent_rotation.py printed no " << name;
    options.criterion = name;
    const rotation_result result = rotate_loadings(data.loadings, options);
    EXPECT_LT((result.pattern - as_matrix(expected.at(name + ".pattern"), p, k)).cwiseAbs().maxCoeff(), 1e-5)
        << result.pattern;
    EXPECT_LT((result.phi - as_matrix(expected.at(name + ".phi"), k, k)).cwiseAbs().maxCoeff(), 1e-5) << result.phi;
    EXPECT_NEAR(result.criterion_value, expected.at(name + ".value")[0], 1e-8);
    EXPECT_EQ(result.converged, expected.at(name + ".converged")[0] == 1.0);
  }
}

TEST(RotationValuesTest, EveryCriterionWithItsDefaults) {
  for (const loading_case& data : loading_cases()) expect_same_as_numpy(data, rotation_options{}, "");
}

TEST(RotationValuesTest, ChangedParametersAndNormalisation) {
  rotation_options options;
  options.gamma = -0.5;
  options.epsilon = 0.05;
  options.kappa = 2.5;
  expect_same_as_numpy({"survey", survey_loadings()}, options, "gamma=-0.5 epsilon=0.05 kappa=2.5");
  options = rotation_options{};
  options.normalize = true;
  expect_same_as_numpy({"correlated", correlated_structure()}, options, "normalize=1");
  options.normalize = false;
  expect_same_as_numpy({"clean", clean_simple_structure()}, options, "normalize=0");
}

}  // namespace
}  // namespace tarvona::testing
