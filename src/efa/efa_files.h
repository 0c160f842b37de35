// The files of a tarvona-efa run, in the output directory, named after the
// data set: matrix files in the program's format (BASE.epa the rotated
// pattern, .eun the unrotated loadings, .est the structure, .eph the factor
// correlations, .ecu h2, u2 and complexity, .ere the residual correlations,
// .esc the factor scores) and the JSON document BASE.efa.json.
#pragma once

#include <string>
#include <vector>

#include "efa/efa_analysis.h"

namespace tarvona {

/// DIR/BASE.EXTENSION (BASE.EXTENSION when DIR is ".").
std::string output_path(const efa_options& options, const std::string& base, const std::string& extension);

/// Writes the matrix files other than the scores; returns their paths.
std::vector<std::string> write_matrix_files(const efa_results& results, const efa_options& options);

/// The JSON document of every number of the report; `files` as written.
std::string efa_json(const efa_results& results, const efa_options& options,
                     const std::vector<std::string>& files);

}  // namespace tarvona
