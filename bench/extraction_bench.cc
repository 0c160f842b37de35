// Timings of the extraction stage on the correlations of generated
// factor-model data (p variables, 5 common factors). Type F repeats one
// complete decomposition per iteration, so its worst common case is p = 200
// with all 100 iterations; the "heywood" variant makes two variables nearly
// collinear and allows Heywood resets, which keeps the communality of one
// variable bouncing at 1.0 so that the iteration never settles.
//
//   tarvona_extraction_bench [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run/console.h"
#include "run/run_settings.h"
#include "extraction/principal_components.h"
#include "extraction/principal_factors.h"
#include "matrix/factor_model_data.h"

namespace tarvona {
namespace {

// A scratch directory that is the working directory while it lives.
class scratch_directory {
 public:
  scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvona-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~scratch_directory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void write_correlations(int p, bool nearly_collinear) {
  matrix correlations = testing::factor_model_correlation(p, p + 200, 5, 2024u + static_cast<unsigned>(p));
  if (nearly_collinear) {
    correlations.at(0, 1) = 0.999;
    correlations.at(1, 0) = 0.999;
  }
  correlations.write_file("B.cor");
}

void prepare_settings(char type) {
  // Built aside and assigned whole: GCC 12 at -O3 misreads a fresh record
  // followed by a string assignment as an overlapping copy.
  run_settings fresh;
  fresh.base_name = "B";
  fresh.analysis_type = type;
  settings() = fresh;
}

int iterations_in(const std::string& log) {
  std::size_t at = log.find(" iterations");
  if (at == std::string::npos) return -1;
  std::size_t start = log.rfind(' ', at - 1) + 1;
  return std::atoi(log.c_str() + start);
}

void principal_components(benchmark::State& state) {
  scratch_directory scratch;
  write_correlations(static_cast<int>(state.range(0)), false);
  std::string log;
  for (auto _ : state) {
    prepare_settings('P');
    log.clear();
    con().capture(&log);
    extract_components();
  }
  con().reset();
}

void principal_factors(benchmark::State& state, bool heywood) {
  scratch_directory scratch;
  write_correlations(static_cast<int>(state.range(0)), heywood);
  std::string log;
  for (auto _ : state) {
    prepare_settings('F');
    settings().allow_heywood = heywood;
    if (heywood) settings().prior_estimate = 'C';
    log.clear();
    con().capture(&log);
    extract_principal_factors();
  }
  con().reset();
  state.counters["iterations"] = iterations_in(log);
  state.counters["factors"] = settings().max_factors;
}

void principal_factors_converging(benchmark::State& state) { principal_factors(state, false); }
void principal_factors_heywood(benchmark::State& state) { principal_factors(state, true); }

BENCHMARK(principal_components)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(principal_factors_converging)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(principal_factors_heywood)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarvona

BENCHMARK_MAIN();
