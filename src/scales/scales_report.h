// The report of a run on standard output, in the program's plain style: the
// data set and where the items come from, then each scale with its
// reliability and its items' table, then the general factor. Lines fit in
// 78 columns.
#pragma once

#include <string>

#include "scales/scales_analysis.h"

namespace tarvona {

std::string format_scales_report(const scales_results& results, const scales_options& options);

}  // namespace tarvona
