// The correlations tarvona-efa factors: read from the data set by the
// program's own streaming pass (the data layer every analysis reads with),
// or from a correlation matrix file with the number of observations behind
// it. Both are refused, with a message that says why, when they are not a
// positive definite correlation matrix.
#pragma once

#include <string>
#include <vector>

#include "data_set/data_table.h"
#include "efa/efa_analysis.h"

namespace tarvona {

/// DATASET.dat through the correlation pass; names a constant variable.
/// With `polychoric`, r is the items' polychoric matrix (smoothed when it is
/// not positive definite), from the same pass; with `categories` as well,
/// each observation's categories are kept (what the asymptotic covariance
/// of the polychoric correlations is computed from).
/// Missing values are treated by `missing`; a pairwise matrix that is not
/// positive definite is smoothed as a polychoric one is. With `values`, the
/// observations are kept there too, row after row.
efa_input read_data_set(const std::string& data_set, bool polychoric = false,
                        missing_method missing = missing_method::pairwise, int threads = 1,
                        std::vector<double>* values = nullptr, bool categories = false);

/// `observations` x `variables` values stored row after row, as columns
/// (each variable's values after the previous one's).
std::vector<double> columns_of_rows(const std::vector<double>& rows, long long observations, int variables);

/// The correlations of a data set already read (every variable measured),
/// with `base` naming it; names a constant variable; smooths a pairwise
/// matrix that is not positive definite.
efa_input input_from_table(data_table table, const std::string& base);

/// A square, symmetric matrix file with a unit diagonal.
efa_input read_correlation_file(const std::string& data_set, const std::string& file_name, int observations);

/// A correlation matrix (finite, square, with a label per variable) from
/// `source` (empty: memory), checked and made exactly symmetric as a file's.
efa_input input_from_matrix(Eigen::MatrixXd r, std::vector<std::string> names, int observations,
                            const std::string& base, const std::string& source);

/// Throws efa_error unless `r` is positive definite; a smoothed matrix is
/// accepted as it is.
void require_positive_definite(const efa_input& input);

}  // namespace tarvona
