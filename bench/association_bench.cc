// Speed of the correlation pass against the two floors under it: a plain read
// of the same file and parsing alone (every token read and every value
// converted with the program's own reader). All three report bytes of input
// per second, measured in the same run.
//
// Usage: tarvona_association_bench [benchmark flags] DATA_FILE...
// (bench/run_association_bench.sh generates the standard files and runs it.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "association/correlation.h"
#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace {

using tarvona::con;
using tarvona::token_reader;

// Size in bytes that all three benchmarks multiply by the iteration count to report input bytes
// per second. std::filesystem::file_size throws if the path cannot be read.
long long file_size(const std::string& path) { return static_cast<long long>(std::filesystem::file_size(path)); }

void plain_read(benchmark::State& state, const std::string& path) {
  // One 1 MiB buffer is allocated once, outside the timed loop, so each iteration times only
  // opening, reading and closing the file.
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    struct closer {
      void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Each iteration reopens the file so that every pass starts at byte zero. The unique_ptr with
    // closer calls fclose when the iteration's scope ends.
    std::unique_ptr<std::FILE, closer> file(std::fopen(path.c_str(), "rb"));
    std::size_t total = 0;
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get())) total += got;
    // Keeping total alive stops the reads from being optimised away.
    benchmark::DoNotOptimize(total);
  }
  // For example, 10 iterations over a 50,000,000-byte file report 500,000,000 bytes processed.
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

void parse_only(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    token_reader reader(path);
    std::string_view token;
    // Header layout: observation count, then variable count, then one label per variable, which is
    // read and discarded.
    reader.read(token);
    const int observations = tarvona::to_integer(token);
    reader.read(token);
    const int variables = tarvona::to_integer(token);
    for (int j = 0; j < variables; ++j) reader.read(token);
    double sum = 0.0;
    for (int i = 0; i < observations; ++i) {
      // Each observation row begins with a label token, which is skipped without conversion.
      reader.read(token);
      for (int j = 0; j < variables; ++j) {
        reader.read(token);
        sum += tarvona::to_number(token);
      }
    }
    // The sum consumes every converted value, so no to_number call can be dropped.
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

void correlation_stage(benchmark::State& state, const std::string& path) {
  // The stage finds its input by base name in the working directory. For /data/big.dat it runs in
  // /data with base_name "big".
  const std::filesystem::path data(std::filesystem::absolute(path));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(data.parent_path());
  tarvona::settings().base_name = data.stem().string();
  std::string transcript;
  for (auto _ : state) {
    transcript.clear();
    // Console output goes into transcript instead of the terminal. When the run ends with
    // run_ended, the transcript becomes the benchmark's error message.
    con().capture(&transcript);
    try {
      tarvona::compute_correlations();
    } catch (const tarvona::run_ended&) {
      state.SkipWithError(transcript.c_str());
    }
    // The capture is reset after each iteration, whether it succeeded or failed.
    con().reset();
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // benchmark::Initialize has already removed its own flags, so argv[1] is the first data file,
  // and it must have an extension.
  if (argc < 2 || !std::filesystem::path(argv[1]).has_extension()) {
    std::fprintf(stderr, "usage: %s [benchmark flags] DATA_FILE.dat...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = std::filesystem::path(path).filename().string();
    // Each file gets three benchmarks named by its filename, for example plain_read/big.dat, so
    // the three floors are measured in the same run.
    benchmark::RegisterBenchmark(("plain_read/" + name).c_str(), plain_read, path)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("parse_only/" + name).c_str(), parse_only, path)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("correlation_stage/" + name).c_str(), correlation_stage, path)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
