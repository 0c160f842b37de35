// One matrix file as CSV: a header row of the column labels after an empty
// first cell, then one row per matrix row, its label first. The file is read
// with the program's own reader, so that exactly the files tarvona reads are
// exported, with the labels tarvona sees (cut to 10 bytes; a row label's
// group-break marker cleared, as the report shows it). The values are copied
// as the file stores them, token for token, so nothing is rounded again.
#pragma once

#include <cstdio>
#include <string>

namespace tarvona {

/// Shape of an exported file, for messages.
struct export_counts {
  int rows = 0;
  int columns = 0;
};

/// Writes the matrix file `file_name` as CSV to `out`. False with *error set
/// to one line when the file cannot be read as a matrix file or a write
/// fails.
bool export_matrix_file(const std::string& file_name, char delimiter, std::FILE* out, export_counts& counts,
                        std::string* error);

}  // namespace tarvona
