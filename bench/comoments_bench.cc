// The exact co-moments alone, on values in memory (no parsing, one thread):
// wide decimal data (5,000 x 400), the same as Likert items, few
// observations (401 x 400) and long narrow data (200,000 x 50). Reports the
// pairs' products per second (observations x pairs).
//
// Usage: tarvona_comoments_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "association/exact_comoments.h"

namespace {

/// Factor-model values with 6 significant digits, as generate_data.py
/// writes them, or Likert items 1 to 7 made from them.
std::vector<double> make_values(int observations, int variables, bool likert) {
  std::mt19937_64 engine(1);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(observations) * static_cast<std::size_t>(variables));
  for (int i = 0; i < observations; ++i) {
    const double common = normal(engine);
    for (int j = 0; j < variables; ++j) {
      double value = 0.7 * common + 0.7 * normal(engine);
      if (likert) {
        value = std::clamp(std::floor(value * 1.5 + 4.5), 1.0, 7.0);
      } else {
        const double scale = std::pow(10.0, 5 - std::floor(std::log10(std::fabs(value))));
        value = std::round(value * scale) / scale;
      }
      values.push_back(value);
    }
  }
  return values;
}

void comoments(benchmark::State& state, int observations, int variables, bool likert) {
  const std::vector<double> values = make_values(observations, variables, likert);
  for (auto _ : state) {
    tarvona::exact_comoments sums(variables, 0, variables, 1000000);
    // In the pipeline's batches of 256 observations.
    for (int i = 0; i < observations; i += 256)
      sums.add_rows(values.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(variables),
                    std::min(256, observations - i));
    sums.finish();
    benchmark::DoNotOptimize(sums.products(0, variables - 1));
  }
  state.SetItemsProcessed(state.iterations() * observations * (static_cast<long long>(variables) * (variables + 1) / 2));
}

}  // namespace

BENCHMARK_CAPTURE(comoments, decimals_5000x400, 5000, 400, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(comoments, likert_5000x400, 5000, 400, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(comoments, decimals_401x400, 401, 400, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(comoments, decimals_200000x50, 200000, 50, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(comoments, likert_200000x50, 200000, 50, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
