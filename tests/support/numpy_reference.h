// Independent computations for the tests to compare with: Python scripts of
// the source tree, run with the system's numpy and scipy, that print one
// line per result ("name v1 v2 ...").
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvona::testing {

/// Standard output of /usr/bin/python3 running `script` (a path under the
/// source tree, e.g. "tests/factor_model/independent_fit.py") with `arguments`.
std::string run_reference_script(const std::string& script, const std::string& arguments);

/// The "name v1 v2 ..." lines of a script's output; "nan" reads as NaN; a word
/// that is not a number throws std::runtime_error.
std::map<std::string, std::vector<double>> reference_values(const std::string& output);

}  // namespace tarvona::testing
