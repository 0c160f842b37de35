// The report of tarvona-efa on standard output, laid out as psych's fa
// prints a solution: the settings, the sorted pattern with h2, u2 and
// complexity, the variance accounted for, the factor correlations and the
// structure of an oblique solution, the fit, the score adequacy, and the
// files written.
#pragma once

#include <string>
#include <vector>

#include "efa/efa_analysis.h"

namespace tarvona {

/// The rows of the pattern in the order the report shows them: grouped by
/// the factor of each row's largest absolute loading (factor order), within
/// a group by decreasing loading, as the program sorts its patterns. The
/// second member is true for the first row of each group.
std::vector<std::pair<int, bool>> sorted_pattern_rows(const Eigen::MatrixXd& pattern);

/// The whole report; `files` are the names of the files written.
std::string format_efa_report(const efa_results& results, const efa_options& options,
                              const std::vector<std::string>& files);

}  // namespace tarvona
