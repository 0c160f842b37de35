// Data sets and helpers of the tarvona-check tests: raw data files drawn from
// factor models.
#pragma once

#include <cstdint>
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

/// The wrapped lines of the "Suggested:" sentence of a report, joined again.
std::string suggested_line(const std::string& report);

}  // namespace tarvona::testing
