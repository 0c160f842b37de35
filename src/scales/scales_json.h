// The JSON document of a run: the data set, the settings, every scale with
// its items, and the general factor. A value that is not defined is null and
// the scale's notes say why. tarvona-report reads BASE.scales.json.
#pragma once

#include <string>

#include "scales/scales_analysis.h"

namespace tarvona {

/// The document, indented by two blanks, ending with a line end.
std::string scales_json(const scales_results& results, const scales_options& options);

}  // namespace tarvona
