/*
 * Supplies the fixed loading matrices the rotation tests share. Hand-built patterns are multiplied
 * by fixed orthogonal turns, which keeps their common part but moves them away from simple
 * structure. The survey loadings come from running the independent numpy script once and are
 * cached for the rest of the process. Matrices handed to the script are written as text files into
 * a single scratch directory, which is made on first use and removed at exit. The flat number
 * lists the script prints are read back row by row into matrices.
 */
#include "factor_rotation/rotation_test_data.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "support/numpy_reference.h"

namespace tarvona::testing {

namespace {

// A fixed rotation: three plane rotations by the given angles.
Eigen::MatrixXd turn(double a, double b, double c) {
  // Starts from the identity and puts cosines and signed sines in the (i, j) plane. The result is
  // orthogonal, so multiplying loadings by it leaves L L' unchanged.
  auto plane = [](int i, int j, double angle) {
    Eigen::MatrixXd r = Eigen::MatrixXd::Identity(3, 3);
    r(i, i) = std::cos(angle);
    r(j, j) = std::cos(angle);
    r(i, j) = -std::sin(angle);
    r(j, i) = std::sin(angle);
    return r;
  };
  // Matrix products do not commute, so changing the order of the three planes would give a
  // different fixed turn and different test inputs.
  return plane(0, 1, a) * plane(1, 2, b) * plane(0, 2, c);
}

// One directory for the files handed to the script, removed at exit.
struct scratch_directory {
  std::string path;
  scratch_directory() {
    path = (std::filesystem::temp_directory_path() / "rotation_test_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's own
    // writable buffer; it returns null when no directory could be made.
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  }
  ~scratch_directory() {
    // The error_code overload keeps remove_all from throwing out of the destructor at program
    // exit.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string temporary_directory() {
  // A function-local static is made on the first call and destroyed at exit, so every file written
  // during the process shares one directory.
  static const scratch_directory directory;
  return directory.path;
}

}  // namespace

Eigen::MatrixXd clean_simple_structure() {
  Eigen::MatrixXd pattern(9, 3);
  pattern << 0.8, 0.0, 0.0,  //
      0.7, 0.0, 0.0,         //
      0.6, 0.2, 0.0,         //
      0.0, 0.8, 0.0,         //
      0.0, 0.7, 0.0,         //
      0.0, 0.6, 0.0,         //
      0.0, 0.0, 0.7,         //
      0.2, 0.0, 0.6,         //
      0.0, 0.0, 0.5;
  return pattern * turn(0.6, -0.4, 0.9);
}

Eigen::MatrixXd correlated_structure() {
  Eigen::MatrixXd pattern(12, 3);
  pattern << 0.75, 0.05, 0.0,  //
      0.70, 0.0, -0.05,        //
      0.65, 0.10, 0.0,         //
      0.55, 0.0, 0.15,         //
      0.0, 0.80, 0.0,          //
      -0.05, 0.65, 0.05,       //
      0.10, 0.60, 0.0,         //
      0.0, 0.50, 0.20,         //
      0.0, 0.0, 0.70,          //
      0.05, -0.10, 0.65,       //
      0.0, 0.10, 0.55,         //
      0.30, 0.0, 0.45;
  Eigen::MatrixXd phi(3, 3);
  phi << 1.0, 0.4, 0.3,  //
      0.4, 1.0, 0.2,     //
      0.3, 0.2, 1.0;
  // For the Cholesky factor, L L' = phi. So (P L T)(P L T)' = P phi P' for the orthogonal turn T,
  // which makes these unrotated loadings carry the common part of a pattern with correlated
  // factors.
  const Eigen::MatrixXd root = phi.llt().matrixL();
  return pattern * root * turn(-0.3, 0.7, 0.2);
}

Eigen::MatrixXd survey_loadings() {
  // The lambda runs only once, so the script is started once per process however many tests ask
  // for the survey loadings.
  static const Eigen::MatrixXd loadings = [] {
    const auto values = reference_values(
        run_independent("principal '" + std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat' 3"));
    const auto found = values.find("loadings");
    // If the script fails or prints anything other than 36 values (12 x 3), an empty 0 x 3 matrix
    // is returned instead of throwing, so callers see zero rows.
    if (found == values.end() || found->second.size() != 36) return Eigen::MatrixXd(0, 3);
    return as_matrix(found->second, 12, 3);
  }();
  return loadings;
}

Eigen::MatrixXd geomin_two_minima() {
  Eigen::MatrixXd loadings(10, 2);
  loadings << 0.02, -0.65,  //
      0.74, 0.12,           //
      0.49, -0.35,          //
      0.48, 0.32,           //
      0.23, 0.72,           //
      -0.11, -0.14,         //
      0.31, 0.54,           //
      -0.26, 0.27,          //
      -0.47, 0.08,          //
      0.43, -0.70;
  return loadings;
}

std::vector<loading_case> loading_cases() {
  return {{"clean", clean_simple_structure()},
          {"correlated", correlated_structure()},
          {"survey", survey_loadings()},
          {"two_factors", geomin_two_minima()}};
}

std::string run_independent(const std::string& arguments) {
  return run_reference_script("tests/factor_rotation/independent_rotation.py", arguments);
}

std::string write_matrix_file(const Eigen::MatrixXd& matrix, const std::string& name) {
  const std::string path = temporary_directory() + "/" + name;
  std::ofstream out(path);
  // The header line holds "rows cols", which the script reads before the values.
  out << matrix.rows() << ' ' << matrix.cols() << '\n';
  char number[40];
  for (Eigen::Index i = 0; i < matrix.rows(); ++i) {
    for (Eigen::Index j = 0; j < matrix.cols(); ++j) {
      // %.17g prints enough significant digits for each double to read back as the same value.
      std::snprintf(number, sizeof number, "%.17g", matrix(i, j));
      // Values are separated by a space, and a newline follows the last value of each row.
      out << number << (j + 1 < matrix.cols() ? ' ' : '\n');
    }
  }
  return path;
}

Eigen::MatrixXd as_matrix(const std::vector<double>& values, Eigen::Index rows, Eigen::Index cols) {
  Eigen::MatrixXd matrix(rows, cols);
  for (Eigen::Index i = 0; i < rows; ++i) {
    // The values are read row by row: for a 12 x 3 matrix, element (1, 0) is values[3].
    for (Eigen::Index j = 0; j < cols; ++j) matrix(i, j) = values[static_cast<std::size_t>(i * cols + j)];
  }
  return matrix;
}

}  // namespace tarvona::testing
