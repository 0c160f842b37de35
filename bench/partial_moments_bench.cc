// Partial moments: the cost of merging two shards' sums (per pair of
// variables, whatever the observations behind them), of their byte form,
// and of a shard's sums in memory beside the plain moments of the same
// values.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "association/exact_moments.h"
#include "association/partial_moments.h"

namespace {

using namespace tarvona;

std::vector<double> random_values(long long rows, int p, unsigned seed) {
  // A fixed seed makes each shard reproducible. Values are laid out row-major, rows × p.
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(p));
  for (double& value : values) value = normal(random);
  return values;
}

std::vector<std::string> labels_of(int p) {
  std::vector<std::string> labels;
  // Labels are V1 to Vp.
  for (int j = 0; j < p; ++j) labels.push_back("V" + std::to_string(j + 1));
  return labels;
}

partial_moments shard_of(long long rows, int p, unsigned seed) {
  const std::vector<double> values = random_values(rows, p, seed);
  return partial_moments_of(values.data(), rows, labels_of(p), p, 1, 1);
}

void BM_Merge(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  // Two shards with different seeds, 20,000 rows each.
  const partial_moments first = shard_of(20000, p, 1);
  const partial_moments second = shard_of(20000, p, 2);
  for (auto _ : state) {
    // The copy is inside the timed loop, so the reported time includes copying first as well as
    // merging.
    partial_moments merged = first;
    merged.merge(second);
    benchmark::DoNotOptimize(merged);
  }
  // Items are variable pairs including the diagonal: p = 50 gives 1,275.
  state.SetItemsProcessed(state.iterations() * p * (p + 1) / 2);
}
BENCHMARK(BM_Merge)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ByteRoundTrip(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const partial_moments value = shard_of(20000, p, 3);
  // Each iteration serialises with to_bytes and parses back with from_bytes.
  for (auto _ : state) benchmark::DoNotOptimize(partial_moments::from_bytes(value.to_bytes()));
  state.SetItemsProcessed(state.iterations() * p * (p + 1) / 2);
  // Computed once after the loop, so the extra to_bytes is not timed.
  state.counters["bytes"] = static_cast<double>(value.to_bytes().size());
}
BENCHMARK(BM_ByteRoundTrip)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// One partition of 2,000,000 x 50 in 16: its sums kept, or rounded at once.
void BM_ShardSums(benchmark::State& state) {
  // 2,000,000 rows split 16 ways gives 125,000 rows per partition.
  const long long rows = 125000;
  const int p = 50;
  const std::vector<double> values = random_values(rows, p, 4);
  for (auto _ : state) {
    // Arg 0 times partial_moments_of, and Arg 1 times exact_moments on the same values.
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(partial_moments_of(values.data(), rows, labels_of(p), p, 1, 1));
    } else {
      benchmark::DoNotOptimize(exact_moments(values.data(), rows, p, p, 1, 1));
    }
  }
  // Counts input doubles: 125,000 × 50 × 8 = 50,000,000 bytes per iteration.
  state.SetBytesProcessed(state.iterations() * rows * p * static_cast<long long>(sizeof(double)));
  state.SetLabel(state.range(0) == 0 ? "partial_moments_of" : "exact_moments");
}
BENCHMARK(BM_ShardSums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
