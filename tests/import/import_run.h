// Runs of the real tarvona-import binary on a CSV text in a fresh directory,
// with everything a test compares: exit code, standard error, the data set
// file written and any other file left behind.
#pragma once

#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {

struct import_run {
  int exit_code = -1;
  std::string output;              ///< standard output (always empty)
  std::string errors;              ///< standard error: the summary or the message
  std::string data_set;            ///< T.dat as written, "" when absent
  bool written = false;            ///< T.dat exists
  std::vector<std::string> strays;  ///< files left besides input.csv and T.dat
};

/// Imports `csv` (written to input.csv) as the data set T with these extra
/// arguments.
import_run run_import(const std::string& csv, const std::vector<std::string>& arguments);

/// The same in a given directory, whose files the caller prepares.
import_run run_import_in(const temp_dir& dir, const std::vector<std::string>& arguments,
                         const std::string& standard_input = "");

/// The path of another companion, built beside tarvona-import.
std::string companion_path(const std::string& name);

}  // namespace tarvona::testing
