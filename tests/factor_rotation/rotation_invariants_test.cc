// What every rotation must keep, on every loading matrix of the table: the
// common part L L' of the model, an orthogonal T for the orthogonal
// criteria, unit diagonal factor correlations, a transformation that
// reproduces the pattern, a criterion no higher than at the start, and a
// vanishing projected gradient where it says it converged.
#include <gtest/gtest.h>

#include "factor_rotation/criterion_by_name.h"
#include "factor_rotation/kaiser_normalization.h"
#include "factor_rotation/rotation.h"
#include "factor_rotation/rotation_test_data.h"
#include "factor_rotation/varimax_criterion.h"

namespace tarvona::testing {
namespace {

double largest_difference(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  return (a - b).cwiseAbs().maxCoeff();
}

// The norm of the criterion's projected gradient at the solution, computed
// here from the definitions: for orthogonal T, G - T sym(T'G) with
// G = A'Gq; for oblique T, G - T diag(T'G) with G = -inverse(T)' Gq' L.
double projected_gradient_norm(const Eigen::MatrixXd& scaled, const rotation_result& result,
                               const rotation_criterion& criterion) {
  const Eigen::MatrixXd& t = result.transformation;
  if (result.orthogonal) {
    const Eigen::MatrixXd g = scaled.transpose() * criterion(scaled * t).gradient;
    const Eigen::MatrixXd m = t.transpose() * g;
    return (g - t * ((m + m.transpose()) / 2.0)).norm();
  }
  const Eigen::MatrixXd inverse = t.inverse();
  const Eigen::MatrixXd rotated = scaled * inverse.transpose();
  const Eigen::MatrixXd g = -inverse.transpose() * criterion(rotated).gradient.transpose() * rotated;
  const Eigen::VectorXd along = (t.array() * g.array()).colwise().sum().transpose();
  return (g - t * along.asDiagonal()).norm();
}

TEST(RotationInvariantsTest, EveryCriterionOnEveryLoadingMatrix) {
  for (const loading_case& data : loading_cases()) {
    ASSERT_GT(data.loadings.rows(), 0) << data.name << ": no loadings (numpy for /usr/bin/python3?)";
    const Eigen::MatrixXd common = data.loadings * data.loadings.transpose();
    for (const std::string& name : rotation_names()) {
      SCOPED_TRACE(data.name + ", " + name);
      rotation_options options;
      options.criterion = name;
      const rotation_result result = rotate_loadings(data.loadings, options);
      const Eigen::Index k = data.loadings.cols();

      EXPECT_EQ(result.orthogonal, !is_oblique_rotation(name));
      EXPECT_TRUE(result.converged);
      EXPECT_LT(largest_difference(result.pattern * result.phi * result.pattern.transpose(), common), 1e-10);
      EXPECT_LT(largest_difference(result.structure, result.pattern * result.phi), 1e-12);
      EXPECT_LT(largest_difference(result.phi, result.transformation.transpose() * result.transformation), 1e-10);
      EXPECT_LT(largest_difference(result.pattern, data.loadings * result.transformation.inverse().transpose()),
                1e-10);
      EXPECT_LT(largest_difference(result.phi.diagonal(), Eigen::VectorXd::Ones(k)), 1e-10);
      if (result.orthogonal) {
        EXPECT_EQ(result.phi, Eigen::MatrixXd::Identity(k, k));
      }
      for (Eigen::Index j = 0; j < k; ++j) EXPECT_GT(result.pattern.col(j).sum(), 0.0);

      const Eigen::VectorXd lengths =
          result.normalized ? row_lengths(data.loadings) : Eigen::VectorXd::Ones(data.loadings.rows());
      const Eigen::MatrixXd scaled = divide_rows(data.loadings, lengths);
      if (name == "none") {
        // The loadings themselves, only signed and ordered.
        const Eigen::ArrayXXd t = result.transformation.array();
        EXPECT_TRUE(((t == 0.0) || (t.abs() == 1.0)).all()) << result.transformation;
        EXPECT_EQ(result.pattern, data.loadings * result.transformation);
      } else if (name == "promax") {
        EXPECT_LE(result.criterion_value, varimax_criterion(scaled).value + 1e-12);
      } else {
        const rotation_criterion criterion = criterion_by_name(options);
        EXPECT_LE(result.criterion_value, criterion(scaled).value + 1e-12);
        EXPECT_NEAR(result.criterion_value, criterion(divide_rows(result.pattern, lengths)).value, 1e-12);
        EXPECT_LT(projected_gradient_norm(scaled, result, criterion), 1e-5);
      }
    }
  }
}

TEST(RotationInvariantsTest, KaiserNormalisationByDefaultOnlyForVarimaxAndPromax) {
  for (const std::string& name : rotation_names()) {
    rotation_options options;
    options.criterion = name;
    const bool expected = name == "varimax" || name == "promax";
    EXPECT_EQ(rotate_loadings(clean_simple_structure(), options).normalized, expected) << name;
    options.normalize = !expected;
    EXPECT_EQ(rotate_loadings(clean_simple_structure(), options).normalized, !expected && name != "none") << name;
  }
}

}  // namespace
}  // namespace tarvona::testing
