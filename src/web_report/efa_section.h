// The section of tarvona-efa's common-factor solution: its settings and
// fit, the pattern with h2, u2 and complexity beside its heat map, the
// factor correlations and the structure.
#pragma once

#include <optional>
#include <string>

#include "web_report/efa_solution.h"
#include "web_report/page_parts.h"

namespace tarvona::web_report {

/// The section, or the note of what is missing when `solution` is empty.
page_section efa_section(const std::optional<efa_solution>& solution, const std::string& data_name,
                         const std::string& dataset, const std::string& file_name, double cut);

}  // namespace tarvona::web_report
