// The text report of tarvona-check: four blocks (data, adequacy, number of
// factors, scree plot) and the line of suggestions, in lines of at most 78
// columns, every computed number with a fixed number of decimals.
#pragma once

#include <string>

#include "check/check_analysis.h"

namespace tarvona {

/// The whole report, ending with a line end.
std::string format_check_report(const check_results& results, const check_options& options);

/// The suggestion sentence alone, on one line: "Suggested: -N3 (parallel
/// analysis, factors); -N2 (parallel analysis, components); -N3 (MAP); the
/// default rule keeps 4." The report wraps it at 78 columns.
std::string suggestion_sentence(const check_results& results);

}  // namespace tarvona
