// Timings of the matrix engine's heavy operations, each beside the
// straightforward loops that give the same bits (tests/matrix). The inputs
// are correlation matrices of generated factor-model data.
//
//   tarvona_matrix_bench [benchmark flags]
//   tarvona_matrix_bench --export-matrices=DIR   writes the jacobi inputs as
//       raw little-endian doubles (DIR/correlation_<p>.f64) for
//       eigh_compare.py, which times numpy.linalg.eigh on the same matrices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "matrix/factor_model_data.h"
#include "matrix/reference_kernels.h"

namespace tarvona {
namespace {

const matrix& correlation(int p) {
  // Each size is generated only on its first request, so the benchmarks never time data
  // generation. References stay valid because std::map does not move existing elements on emplace.
  static std::map<int, matrix> cache;
  auto found = cache.find(p);
  if (found == cache.end()) {
    // The data has p + 200 observations, 5 factors and seed 2024 + p. For p = 400 that means 600
    // observations and seed 2424.
    found =
        cache.emplace(p, testing::factor_model_correlation(p, p + 200, 5, 2024u + static_cast<unsigned>(p)))
            .first;
  }
  return found->second;
}

void jacobi_optimised(benchmark::State& state) {
  const matrix& input = correlation(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // jacobi runs on a fresh copy each iteration. Both variants pay the same copy cost, so their
    // difference is the decomposition alone.
    matrix a = input;
    benchmark::DoNotOptimize(a.jacobi());
  }
}

void jacobi_straightforward(benchmark::State& state) {
  const matrix& input = correlation(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    matrix a = input;
    benchmark::DoNotOptimize(reference::jacobi(a));
  }
}

void inverse_optimised(benchmark::State& state) {
  const matrix& input = correlation(static_cast<int>(state.range(0)));
  // inverse is called on the const input, so no per-iteration copy is needed.
  for (auto _ : state) benchmark::DoNotOptimize(input.inverse());
}

void inverse_straightforward(benchmark::State& state) {
  const matrix& input = correlation(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(reference::inverse(input));
}

void product_optimised(benchmark::State& state) {
  const matrix& input = correlation(static_cast<int>(state.range(0)));
  // Squares the correlation matrix, and reference::product below is given the same operands.
  for (auto _ : state) benchmark::DoNotOptimize(input * input);
}

void product_straightforward(benchmark::State& state) {
  const matrix& input = correlation(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(reference::product(input, input));
}

// The jacobi sizes here are the same four that export_matrices writes.
BENCHMARK(jacobi_optimised)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(jacobi_straightforward)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(inverse_optimised)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(inverse_straightforward)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(product_optimised)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(product_straightforward)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

// Writes p rows of p doubles each, taking each row as p contiguous values from row(i). For p = 800
// that is 800 × 800 × 8 = 5,120,000 bytes.
bool export_matrices(const std::string& directory) {
  for (int p : {100, 200, 400, 800}) {
    const matrix& m = correlation(p);
    std::string name = directory + "/correlation_" + std::to_string(p) + ".f64";
    std::FILE* file = std::fopen(name.c_str(), "wb");
    // Returns false on the first failure. Files already written for smaller sizes are left in
    // place.
    if (!file) return false;
    bool written = true;
    for (int i = 0; i < p; ++i) {
      // Once one row is short, the && short-circuit skips fwrite for the rest of the rows.
      written = written && std::fwrite(m.row(i), sizeof(double), static_cast<std::size_t>(p), file) ==
                               static_cast<std::size_t>(p);
    }
    // A failed fclose also counts as failure, because buffered data may only be written at close.
    if (std::fclose(file) != 0 || !written) return false;
  }
  return true;
}

}  // namespace
}  // namespace tarvona

int main(int argc, char** argv) {
  const char* flag = "--export-matrices=";
  for (int i = 1; i < argc; ++i) {
    // The flag is checked before benchmark::Initialize, which would otherwise report it as
    // unrecognised. Exporting exits 0 or 1 without running any benchmark.
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
      return tarvona::export_matrices(argv[i] + std::strlen(flag)) ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  // Any argument the library does not recognise ends the program with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
