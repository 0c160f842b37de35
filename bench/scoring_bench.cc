// Speed of the factor score pass beside the correlation pass over the same
// raw data file. Both stream the file once with the same token reader; the
// score pass should cost no more than the correlation pass. Bytes are those
// of the raw data file.
//
// Usage: tarvona_scoring_bench [benchmark flags] DATA_FILE...
// (bench/run_scoring_bench.sh generates the standard files and runs it.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "association/correlation.h"
#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "matrix/matrix.h"
#include "scoring/factor_scores.h"

namespace {

using tarvona::con;

constexpr int bench_factors = 3;

long long file_size(const std::string& path) {
  return static_cast<long long>(std::filesystem::file_size(path));
}

// Runs one stage in the data file's directory with the console captured;
// a fatal error marks the benchmark as failed.
template <typename Stage>
void run_in_data_directory(benchmark::State& state, const std::string& path, Stage stage) {
  const std::filesystem::path data(std::filesystem::absolute(path));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(data.parent_path());
  tarvona::settings().base_name = data.stem().string();
  std::string transcript;
  for (auto _ : state) {
    transcript.clear();
    con().capture(&transcript);
    try {
      stage();
    } catch (const tarvona::run_ended&) {
      state.SkipWithError(transcript.c_str());
    }
    con().reset();
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

// The inputs of the score pass: .mns and .sig from one correlation pass, and
// a weights file of bench_factors columns.
void prepare_scores(const std::string& path) {
  const std::filesystem::path data(std::filesystem::absolute(path));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(data.parent_path());
  tarvona::settings().base_name = data.stem().string();
  std::string transcript;
  con().capture(&transcript);
  tarvona::compute_correlations();
  tarvona::matrix correlations = tarvona::matrix::from_file(tarvona::result_file("cor"));
  int n = correlations.nrows();
  tarvona::matrix weights(n, bench_factors);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < bench_factors; ++j)
      weights.at(i, j) = (i % bench_factors == j ? 0.3 : 0.02) - 0.001 * i;
    weights.setrowlab(i, correlations.getrowlab(i));
  }
  weights.label_cols("Factor");
  weights.write_file(tarvona::result_file("uwt"));
  con().reset();
  std::filesystem::current_path(previous);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2 || !std::filesystem::path(argv[1]).has_extension()) {
    std::fprintf(stderr, "usage: %s [benchmark flags] DATA_FILE.dat...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = std::filesystem::path(path).filename().string();
    try {
      prepare_scores(path);
    } catch (const tarvona::run_ended&) {
      std::fprintf(stderr, "cannot prepare %s\n", path.c_str());
      return 1;
    }
    benchmark::RegisterBenchmark(("correlation_pass/" + name).c_str(), [path](benchmark::State& state) {
      run_in_data_directory(state, path, [] { tarvona::compute_correlations(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("score_pass/" + name).c_str(), [path](benchmark::State& state) {
      run_in_data_directory(state, path, [] { tarvona::factor_scores('u'); });
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
