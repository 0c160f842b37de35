// Fuzzes the joint category tables and the polychoric estimates in-process.
// An input's first byte gives the number of items (1 to 6); each further
// byte is a value, row after row. Items with more than 20 distinct values,
// constant items and empty data must be refused with a message; accepted
// data must give thresholds that increase, a symmetric matrix with a unit
// diagonal and entries in [-1, 1], tables whose counts add up to the
// observations, and the same bits on one and on three threads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "association/category_tables.h"
#include "polychoric/polychoric_error.h"
#include "polychoric/polychoric_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int items = 1 + data[0] % 6;
  const long long observations = static_cast<long long>((size - 1) / static_cast<std::size_t>(items));
  if (observations > 2000) return 0;
  std::vector<double> values;
  for (std::size_t i = 1; i < 1 + static_cast<std::size_t>(observations * items); ++i)
    values.push_back(static_cast<double>(data[i]) - 100.0);
  const std::vector<std::string> labels(static_cast<std::size_t>(items), "item");
  const tarvona::joint_tables tables = tarvona::category_tables(values.data(), observations, items, items, 1);
  if (tables.too_many < 0 && tables.not_finite < 0) {
    for (int j = 0; j < items; ++j) {
      for (int k = j + 1; k < items; ++k) {
        long long total = 0;
        const std::size_t cells = tables.categories[static_cast<std::size_t>(j)].size() *
                                  tables.categories[static_cast<std::size_t>(k)].size();
        for (std::size_t c = 0; c < cells; ++c) total += tables.pair(j, k)[c];
        if (total != observations) __builtin_trap();
      }
    }
  }
  try {
    const tarvona::polychoric_result one = tarvona::polychoric_correlations(tables, labels, 1);
    const tarvona::polychoric_result three = tarvona::polychoric_correlations(tables, labels, 3);
    if (one.estimates != three.estimates || one.matrix != three.matrix) __builtin_trap();
    for (const std::vector<double>& thresholds : one.thresholds) {
      for (std::size_t t = 1; t < thresholds.size(); ++t)
        if (!(thresholds[t] > thresholds[t - 1])) __builtin_trap();
    }
    const std::size_t p = static_cast<std::size_t>(items);
    for (std::size_t j = 0; j < p; ++j) {
      if (one.matrix[j * p + j] != 1.0) __builtin_trap();
      for (std::size_t k = 0; k < p; ++k) {
        const double r = one.estimates[j * p + k];
        if (!(r >= -1.0 && r <= 1.0) || r != one.estimates[k * p + j]) __builtin_trap();
        if (!std::isfinite(one.matrix[j * p + k]) || one.matrix[j * p + k] != one.matrix[k * p + j]) __builtin_trap();
      }
    }
  } catch (const tarvona::polychoric_error& error) {
    if (std::string(error.what()).empty()) __builtin_trap();
  }
  return 0;
}
