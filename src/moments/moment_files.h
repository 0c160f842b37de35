// The files of tarvona-moments: partial moments written and read whole, the
// partial moments of several files merged, and the program's means,
// standard deviations and correlation matrix written from merged sums.
#pragma once

#include <string>
#include <vector>

#include "association/partial_moments.h"

namespace tarvona {

/// Writes the byte form of `moments` into `file_name`, whole or not at all.
void write_partial_file(const partial_moments& moments, const std::string& file_name);

/// The partial moments in `file_name`; refuses a damaged or cut-short file.
partial_moments read_partial_file(const std::string& file_name);

/// The merged partial moments of `file_names` (at least one). A file whose
/// variables differ from the first file's is refused, naming both files and
/// the first label that differs.
partial_moments merge_partial_files(const std::vector<std::string>& file_names);

/// Writes BASE.cor, BASE.mns and BASE.sig as the program's correlation pass
/// writes them for the same values, bit for bit; refuses sums the program
/// would refuse (fewer than 2 observations or variables, a value beyond the
/// range of doubles, a constant variable).
void write_moment_files(const partial_moments& moments, const std::string& base);

}  // namespace tarvona
