// The section of tarvona-scales' reliability: one row per scale (alpha,
// its interval, lambda 6, omega, the inter-item correlations, the score's
// mean and sd), the items of each scale with their statistics, and omega
// hierarchical of the whole item set.
#pragma once

#include <optional>
#include <string>

#include "web_report/page_parts.h"
#include "web_report/scales_results.h"

namespace tarvona::web_report {

/// The section, or the note of what is missing when `results` is empty.
page_section scales_section(const std::optional<scales_results>& results, const std::string& dataset,
                            const std::string& file_name);

}  // namespace tarvona::web_report
