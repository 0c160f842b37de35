// The summary an import prints on standard error: what it read and assumed,
// which labels it changed, what it did with missing values, the file it
// wrote and the command to run next.
#pragma once

#include <string>

#include "import/csv_import.h"

namespace tarvona {

/// The summary's lines, each ended by a line feed.
std::string format_summary(const import_report& report, const import_options& options,
                           const std::string& input_name, const std::string& file_name,
                           const std::string& base_name);

}  // namespace tarvona
