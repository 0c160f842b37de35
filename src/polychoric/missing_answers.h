// What the analyses say about a data set's missing answers: the pairwise
// counts as a matrix file (BASE.pwn), the JSON's `missing` record, the
// report's line, and the smoothing of a pairwise matrix that is not
// positive definite (as a polychoric one is smoothed).
#pragma once

#include <Eigen/Dense>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_set/data_table.h"

namespace tarvona {

/// Smooths `r` when it is a pairwise matrix of data with missing values and
/// is not positive definite; true if it did.
bool smooth_pairwise_correlations(Eigen::MatrixXd& r, const missing_values& missing);

/// Writes the pairwise counts as a matrix file labelled by `labels`.
void write_pair_count_file(const missing_values& missing, const std::vector<std::string>& labels,
                           const std::string& file_name);

/// The JSON record: the method, the missing cells per variable, the
/// complete observations, the pairwise counts with their smallest and
/// largest, and whether the pairwise matrix was smoothed.
nlohmann::ordered_json missing_json(const missing_values& missing, const std::vector<std::string>& labels,
                                    bool smoothed);

/// The report's line on missing answers ("" when there were none), e.g.
/// "Missing answers: 63 cells; 266 of 300 observations complete; pairwise,
/// n from 281 to 300".
std::string missing_summary_line(const missing_values& missing, bool smoothed);

}  // namespace tarvona
