// The sections of the page that tarvona-check's library computes from the
// data set: the data, the adequacy of the correlations for factoring, and
// the evidence for the number of factors, with every number of its report.
#pragma once

#include <optional>
#include <vector>

#include "check/check_analysis.h"
#include "web_report/page_parts.h"

namespace tarvona::web_report {

/// The three sections; when `results` is empty (no data file) one section
/// that says what is missing.
std::vector<page_section> check_sections(const std::optional<check_results>& results,
                                         const check_options& options, const std::string& data_file);

}  // namespace tarvona::web_report
