// Printing one result file as a titled, paginated table. The file is read
// token by token, one chunk of at most 50 rows at a time, so a table of any
// length prints with bounded memory. Each chunk prints in column blocks that
// fit the page: a row label and 6 values, or 7 values for a one-row file.
#pragma once

#include <string_view>

namespace tarvona {

/// Prints the matrix file `name` under the section title `title`. A name that
/// begins with "." is an extension appended to base_name; any other name is
/// used as it stands. A file with no rows or no columns prints nothing.
/// Failures end the run with "Print results: ..." and the file name.
void print_result_file(std::string_view name, std::string_view title);

}  // namespace tarvona
