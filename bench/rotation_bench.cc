// The rotation library on loadings of the size of a large questionnaire:
// 200 x 10 unrotated loadings (bench/generate_loadings.py) rotated by
// oblimin, geominQ (one start and ten) and promax, each call timed whole
// (normalisation, every start, alignment). The counters give the iterations
// of the start kept, so that the time per iteration can be compared with
// GPArotation's (bench/gparotation_compare.R).
//
// Usage: tarvona_rotation_bench LOADINGS [benchmark flags]
// (bench/run_rotation_bench.sh makes the loadings, runs it and R.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "factor_rotation/rotation.h"

namespace {

Eigen::MatrixXd loadings;

Eigen::MatrixXd read_loadings(const char* path) {
  std::ifstream in(path);
  Eigen::Index p = 0;
  Eigen::Index k = 0;
  if (!(in >> p >> k) || p < 1 || k < 1) throw std::runtime_error(std::string("cannot read ") + path);
  Eigen::MatrixXd matrix(p, k);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < k; ++j) {
      if (!(in >> matrix(i, j))) throw std::runtime_error(std::string("too few numbers in ") + path);
    }
  }
  return matrix;
}

void rotate(benchmark::State& state, const std::string& criterion, int starts) {
  tarvona::rotation_options options;
  options.criterion = criterion;
  options.starts = starts;
  tarvona::rotation_result result;
  for (auto _ : state) {
    result = tarvona::rotate_loadings(loadings, options);
    benchmark::DoNotOptimize(result.pattern.data());
  }
  state.counters["iterations"] = result.iterations;
  state.counters["converged"] = result.converged ? 1 : 0;
  state.counters["criterion"] = result.criterion_value;
}

void oblimin(benchmark::State& state) { rotate(state, "oblimin", 1); }
void geomin_oblique(benchmark::State& state) { rotate(state, "geominQ", 1); }
void geomin_oblique_ten_starts(benchmark::State& state) { rotate(state, "geominQ", 10); }
void promax(benchmark::State& state) { rotate(state, "promax", 1); }
void varimax(benchmark::State& state) { rotate(state, "varimax", 1); }

BENCHMARK(oblimin)->Unit(benchmark::kMillisecond);
BENCHMARK(geomin_oblique)->Unit(benchmark::kMillisecond);
BENCHMARK(geomin_oblique_ten_starts)->Unit(benchmark::kMillisecond);
BENCHMARK(promax)->Unit(benchmark::kMillisecond);
BENCHMARK(varimax)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOADINGS [benchmark flags]\n", argv[0]);
    return 2;
  }
  loadings = read_loadings(argv[1]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
