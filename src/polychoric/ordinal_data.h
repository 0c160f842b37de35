// A data set read once with the joint category tables of its measured
// variables filled by the same pass, and their polychoric correlations:
// the entry the companions' --cor poly and the Python package use, from a
// raw data file or from values in memory. Also what every caller writes:
// BASE.pcr (laid out as the program's .cor) and the JSON fields.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_set/data_table.h"
#include "polychoric/polychoric_matrix.h"

namespace tarvona {

struct ordinal_data {
  /// The data set with its Pearson moments, as read_data_file gives it.
  data_table table;
  /// Of the measured variables, in their order.
  polychoric_result polychoric;
};

/// Reads the data file in one pass; throws data_error as read_data_file
/// does and polychoric_error for a measured variable that is not ordinal.
/// `threads` estimates the pairs (0: as many as the machine has).
ordinal_data read_ordinal_file(const std::string& file_name, const data_request& request = {}, int threads = 0);

/// The same from values in memory.
ordinal_data read_ordinal_in_memory(const data_in_memory& data, const data_request& request = {},
                                    int threads = 0);

/// Writes `matrix` (p x p, row-major) as a matrix file laid out as the
/// program's .cor, rows and columns labelled `labels`; an error ends
/// through matrix_error.
void write_correlation_file(const std::vector<double>& matrix, const std::vector<std::string>& labels,
                            const std::string& file_name);

/// The JSON fields of a document: "correlation" ("polychoric"),
/// "thresholds" (each label's increasing thresholds), "polychoric" (the
/// pairwise estimates before any smoothing, rows of full precision),
/// "smoothed" and "bounds" (the pairs whose likelihood rose to +-1).
void add_polychoric_json(nlohmann::ordered_json& document, const polychoric_result& result,
                         const std::vector<std::string>& labels);

}  // namespace tarvona
