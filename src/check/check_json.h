// Every number of tarvona-check's report as one JSON document, for scripts:
// the same blocks (data, adequacy, number of factors) and the suggestions,
// with full precision instead of the report's fixed decimals. A number that
// is not defined (Bartlett's test with too few observations, a MAP step
// with no variance left, anything that needs the inverse of a singular R)
// is null.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "check/check_analysis.h"

namespace tarvona {

/// The document of a check.
nlohmann::ordered_json check_json(const check_results& results, const check_options& options);

/// The document as text, indented by two blanks and ending with a line end;
/// bytes of labels that are not UTF-8 are replaced by U+FFFD.
std::string format_check_json(const check_results& results, const check_options& options);

}  // namespace tarvona
