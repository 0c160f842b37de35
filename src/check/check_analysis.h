// Everything tarvona-check computes from a data set, from the scan of the
// file to the suggestions of the factor-count rules; check_report prints it.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data_set/data_table.h"
#include "factor_retention/adequacy.h"
#include "factor_retention/factor_count.h"
#include "polychoric/polychoric_matrix.h"

namespace tarvona {

/// The choices of a check, from the command line.
struct check_options {
  std::string data_set;   ///< as given; the file is data_file_name(data_set)
  int iterations = 1000;  ///< of the parallel analysis
  /// Polychoric correlations of ordinal items in place of Pearson's; the
  /// parallel analysis then resamples the data (each item shuffled apart).
  bool polychoric = false;
  double quantile = 0.95;
  std::uint64_t seed = 1;
  int threads = 1;
  missing_method missing = missing_method::pairwise;  ///< how the data's NA cells are treated
  std::string plot_file;                              ///< empty: no plot
  std::string json_file;  ///< empty: none; "-": standard output, in place of the report
};

/// Correlations at or above this (in absolute value) make a near-duplicate pair.
inline constexpr double near_duplicate_correlation = 0.95;
/// A variable whose largest absolute correlation is below this stands alone.
inline constexpr double isolated_correlation = 0.2;

struct check_results {
  data_table data;
  std::vector<int> constant;  ///< indices (in the file) of constant variables
  std::vector<int> analysed;  ///< indices (in the file) of the others
  /// Everything below is about the analysed variables, numbered in their
  /// order; it is computed only when there are at least two.
  bool analysable() const { return analysed.size() >= 2; }
  std::vector<std::string> names;
  Eigen::MatrixXd r;
  std::vector<std::pair<int, int>> near_duplicates;
  std::vector<int> isolated;
  adequacy_result adequacy;
  Eigen::VectorXd eigenvalues;          ///< of R, largest first
  Eigen::VectorXd reduced_eigenvalues;  ///< of R with SMCs on its diagonal; empty when singular
  int default_count = 0;                ///< tarvona's eigenvalue-above-1 rule
  parallel_result parallel;
  int parallel_components = 0;
  int parallel_factors = -1;  ///< -1: not computed
  map_result map;
  /// With --cor poly: of the analysed variables, in their order.
  std::optional<polychoric_result> polychoric;
  /// The pairwise correlations were not positive definite and were smoothed.
  bool pairwise_smoothed = false;
};

/// The variable other than `j` whose correlation with `j` is largest in
/// absolute value (the first of equals); R has at least two rows.
int strongest_partner(const Eigen::MatrixXd& r, int j);

/// Reads the data set and computes everything; throws data_error when the
/// data cannot be read.
check_results run_check(const check_options& options);

/// The analysis of a data set already read. With options.polychoric,
/// `values` holds its observations (row-major, every variable).
check_results analyse_data(data_table data, const check_options& options,
                           const std::vector<double>* values = nullptr);


}  // namespace tarvona
