// Factor scores of every observation, streamed: one pass over the data
// set reads an observation, standardises it with the means and standard
// deviations of the correlation pass (divisor n, as tarvona scores), and
// writes its scores as one row of a matrix file. Memory does not grow with
// the number of observations.
#pragma once

#include <string>

#include "efa/efa_analysis.h"

namespace tarvona {

/// Writes BASE.esc (observations x factors, rows labelled as in the data)
/// at `path`; throws efa_error when a file cannot be read or written.
void write_factor_scores(const efa_results& results, const std::string& path);

}  // namespace tarvona
