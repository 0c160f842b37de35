// Correlation matrices of the factor-model tests: Harman's 24 psychological
// tests, the bundled survey, and matrices built from known loadings.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

namespace tarvona::testing {

/// A correlation matrix stored as a matrix file (tests/data/NAME).
Eigen::MatrixXd fixture_correlations(const std::string& name);

/// The correlations of examples/SURVEY.dat (300 x 12), computed directly.
Eigen::MatrixXd survey_correlations();

/// L L' with a unit diagonal, plus `noise` times a fixed symmetric pattern
/// off the diagonal, so that no model fits exactly.
Eigen::MatrixXd model_correlations(const std::vector<std::vector<double>>& loadings, double noise);

/// Writes p and the values of `r` to `path` for the Python references.
void write_plain_matrix(const std::string& path, const Eigen::MatrixXd& r);

}  // namespace tarvona::testing
