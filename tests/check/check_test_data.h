// Data sets and helpers of the tarvona-check tests: raw data files drawn from
// factor models, and the independent numpy computations run as scripts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvona::testing {

/// A raw data file of `observations` rows drawn from a factor model: variable
/// j is the sum of loadings[j][f] times factor f, plus unique normal noise
/// that brings its variance to 1. Labels O1.. and V1..; values with 4 decimals.
/// `extra` columns are appended: each is the sum of the listed variables.
std::string model_data(int observations, const std::vector<std::vector<double>>& loadings, std::uint64_t seed,
                       const std::vector<std::vector<int>>& sums = {});

/// Loadings of a simple structure: `factors` blocks of `per_factor` variables,
/// each loading `loading` on its own factor only.
std::vector<std::vector<double>> simple_structure(int factors, int per_factor, double loading);

/// Standard output of /usr/bin/python3 running tests/check/`script` with the arguments.
std::string run_python(const std::string& script, const std::string& arguments);

/// "name v1 v2 ..." lines, as the scripts print them.
std::map<std::string, std::vector<double>> parse_named_values(const std::string& text);

/// The wrapped lines of the "Suggested:" sentence of a report, joined again.
std::string suggested_line(const std::string& report);

}  // namespace tarvona::testing
