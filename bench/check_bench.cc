// Parallel analysis of tarvona-check at the size of a large survey: 1000
// iterations of 2500 observations of 25 variables, components and common
// factors, with the Wishart draws tarvona-check uses beside the plain
// simulation (n x p normals correlated by the program's own pass), each on
// 1 and 2 threads. Wall-clock time, so that the threads count.
//
// Usage: tarvona_check_bench [benchmark flags]
// (bench/run_check_bench.sh builds it, runs it and times whole runs.)
#include <benchmark/benchmark.h>

#include "factor_retention/parallel_analysis.h"

namespace {

using tarvona::parallel_settings;
using tarvona::simulation_method;

void parallel_analysis(benchmark::State& state, simulation_method method) {
  parallel_settings settings;
  settings.observations = 2500;
  settings.variables = 25;
  settings.iterations = 1000;
  settings.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const tarvona::simulated_eigenvalues eigenvalues = tarvona::simulate_eigenvalues(settings, method);
    benchmark::DoNotOptimize(tarvona::position_quantiles(eigenvalues.components, settings.variables, 0.95));
    benchmark::DoNotOptimize(tarvona::position_quantiles(eigenvalues.factors, settings.variables, 0.95));
  }
}

void wishart_draws(benchmark::State& state) { parallel_analysis(state, simulation_method::wishart); }
void plain_simulation(benchmark::State& state) { parallel_analysis(state, simulation_method::plain); }

BENCHMARK(wishart_draws)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_simulation)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
