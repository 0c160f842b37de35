// What the tarvona-scales tests share: running the real binary, running the
// independent numpy computation, and the fixtures' keys.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {

/// Runs tarvona-scales in `dir`.
run_result run_scales(const temp_dir& dir, const std::vector<std::string>& args);

/// The document independent_scales.py prints for these arguments.
nlohmann::json independent_scales(const std::vector<std::string>& args);

/// The survey's three scales as a keys file.
inline constexpr const char* survey_keys =
    "# The survey's three scales\n"
    "Health: SLEEP ENERGY FITNESS APPETITE\n"
    "Social: FRIENDS FAMILY CLUBS TALK\n"
    "Work: PAY TASKS BOSS CAREER\n";

}  // namespace tarvona::testing
