// Loading matrices of the rotation tests, and the independent numpy
// rotations (independent_rotation.py) run as a script.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

namespace tarvona::testing {

/// A named loading matrix of the tables.
struct loading_case {
  std::string name;
  Eigen::MatrixXd loadings;
};

/// Nine variables in three clean blocks with two small cross-loadings,
/// turned away from simple structure by a fixed rotation.
Eigen::MatrixXd clean_simple_structure();
/// Twelve variables on three correlated factors (0.4, 0.3, 0.2), given as
/// unrotated loadings with the same common part.
Eigen::MatrixXd correlated_structure();
/// The principal-component loadings of examples/SURVEY.dat, 12 x 3, as
/// numpy computes them.
Eigen::MatrixXd survey_loadings();
/// Ten variables on two factors where geominQ from the identity stops at a
/// local minimum above the lowest.
Eigen::MatrixXd geomin_two_minima();

/// The cases of the tables above, by name.
std::vector<loading_case> loading_cases();

/// Standard output of independent_rotation.py run with `arguments`.
std::string run_independent(const std::string& arguments);
/// A file in the script's matrix format ("rows cols", then the rows), in a
/// fresh temporary directory; the path.
std::string write_matrix_file(const Eigen::MatrixXd& matrix, const std::string& name);
/// `values` (row by row) as a rows x cols matrix.
Eigen::MatrixXd as_matrix(const std::vector<double>& values, Eigen::Index rows, Eigen::Index cols);

}  // namespace tarvona::testing
