// Everything tarvona-efa computes: the correlations (from the data set or a
// matrix file), the number of factors, the fit, its rotation, the fit
// statistics and the score weights; the report, the JSON document and the
// matrix files are made from it.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

#include "data_set/data_table.h"
#include "factor_model/factor_fit.h"
#include "factor_model/fit_statistics.h"
#include "factor_model/least_squares_fit.h"
#include "factor_model/rotated_standard_errors.h"
#include "factor_model/score_weights.h"
#include "efa/solution_intervals.h"
#include "factor_rotation/rotation.h"
#include "polychoric/polychoric_covariance.h"
#include "polychoric/polychoric_matrix.h"

namespace tarvona {

/// The choices of a run, from the command line.
struct efa_options {
  std::string data_set;           ///< as given; names the data file and the output files
  std::string correlations_file;  ///< empty: read DATASET.dat
  bool polychoric = false;        ///< the data set's polychoric correlations, not Pearson's
  int observations = 0;           ///< with correlations_file
  missing_method missing = missing_method::pairwise;  ///< how the data's NA cells are treated
  int factors = 0;                                    ///< 0: the parallel analysis decides
  fit_method method = fit_method::minres;
  rotation_options rotation;
  std::optional<score_method> scores;
  /// Threads of the data pass, the polychoric pairs, the parallel analysis
  /// and the bootstrap's replicates; the results are the same bits for any
  /// count.
  int threads = 1;
  /// Bootstrap replicates (rows drawn from the seed of rotation.seed); unset: none.
  std::optional<int> bootstrap;
  double level = 0.95;          ///< of the intervals
  bool show_intervals = false;  ///< the report prints each loading with its interval
  std::string json_file;  ///< empty: none; "-": standard output
  std::string output_dir = ".";
};

/// The correlations analysed and where they came from.
struct efa_input {
  std::string base;       ///< the data set's base name (SURVEY)
  std::string source;     ///< the file read
  bool from_data = true;  ///< false: a correlation matrix file
  int observations = 0;
  std::vector<std::string> names;  ///< the variables, in file order
  Eigen::MatrixXd r;
  /// With --cor poly: the estimates r was made from (smoothed if it was).
  std::optional<polychoric_result> polychoric;
  /// With --cor poly from data: each item's answers, item after item; the
  /// default number of factors resamples them.
  std::vector<double> item_columns;
  /// With --cor poly and dwls or uls: each observation's categories.
  std::optional<category_codes> categories;
  std::vector<double> means;  ///< of the data (for the scores)
  std::vector<double> standard_deviations;
  /// The data's missing values (none from a correlation matrix file).
  missing_values missing;
  /// The pairwise correlations were not positive definite and were smoothed.
  bool pairwise_smoothed = false;
};

struct efa_results {
  efa_input input;
  int factors = 0;
  bool factors_from_parallel = false;
  int parallel_count = 0;  ///< what the parallel analysis suggested (may be 0)
  factor_fit fit;
  rotation_result rotation;       ///< pattern, phi, structure in the reported order
  bool rotated = false;           ///< false for "none" and for one factor
  Eigen::VectorXd communalities;  ///< diag(pattern phi pattern')
  Eigen::VectorXd uniquenesses;
  Eigen::VectorXd complexity;   ///< Hofmann's, from the pattern
  Eigen::VectorXd ss_loadings;  ///< diag(phi pattern' pattern)
  Eigen::MatrixXd residuals;    ///< R - pattern phi pattern'
  fit_statistics statistics;
  /// dwls and uls: the asymptotic covariance of the thresholds and
  /// polychoric correlations the fit was weighed and tested with.
  std::optional<polychoric_covariance> covariance;
  /// dwls and uls: the chi-squares and indices as lavaan's WLSMV and ULSMV.
  std::optional<least_squares_statistics> least_squares;
  /// dwls and uls with one factor or an oblique gradient projection rotation
  /// without Kaiser normalisation: the robust standard errors of the pattern
  /// and the factor correlations (in their reported order).
  std::optional<rotated_standard_errors> standard_errors;
  std::optional<score_adequacy> adequacy;  ///< with regression scores
  Eigen::MatrixXd score_weights;           ///< p x K, when scores are asked for
  /// Factor score determinacy: the correlation of each factor with its
  /// regression score estimate, sqrt(diag(S' R^-1 S)) for the structure S.
  Eigen::VectorXd determinacy;
  std::optional<solution_intervals> intervals;  ///< with a bootstrap
};

/// dwls and uls, the least-squares fits of polychoric correlations.
bool ordinal_least_squares(fit_method method);

/// Reads the input and computes everything; throws efa_error (or the
/// program's error exits) when the input cannot be used.
efa_results run_efa(const efa_options& options);

/// The analysis of correlations already read.
efa_results analyse_correlations(efa_input input, const efa_options& options);

}  // namespace tarvona
