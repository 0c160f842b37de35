// The scree plot of tarvona-check: the observed eigenvalues of R and of the
// reduced R beside the simulated quantiles of the parallel analysis, drawn
// with the figure layer into an SVG, PNG or PDF file.
#pragma once

#include <string>

#include "check/check_analysis.h"

namespace tarvona {

/// Draws the chart into `file_name` (format by its extension); throws
/// check_error when the file cannot be written.
void draw_scree_chart(const check_results& results, const check_options& options,
                      const std::string& file_name);

}  // namespace tarvona
