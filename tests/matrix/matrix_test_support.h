// Helpers shared by the matrix engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "matrix/matrix.h"

namespace tarvona::testing {

/// Runs `action`, which must end the run with exit code 1, and returns what
/// it printed on the console.
std::string output_of_ended_run(const std::function<void()>& action);
/// The console line of a matrix error with an empty detail.
inline std::string matrix_error_line(const std::string& upper_message) {
  return "Matrix: " + upper_message + " \n";
}

/// A matrix from rows of values, with the initial labels.
matrix make_matrix(std::initializer_list<std::initializer_list<double>> rows);
void set_row_labels(matrix& m, std::initializer_list<const char*> labels);
void set_column_labels(matrix& m, std::initializer_list<const char*> labels);

/// Same dimensions, labels and value bits (any NaN equals any NaN).
::testing::AssertionResult same_bits(const matrix& expected, const matrix& actual);
/// Same dimensions and values within `tolerance`.
::testing::AssertionResult near_values(const matrix& expected, const matrix& actual, double tolerance);

}  // namespace tarvona::testing
