// Speed of printing a long raw data file in the report (-PD) against C stdio
// writing the same row lines with printf formatting from values already in
// memory: once fully buffered, once flushed at every line end as the console
// is. The report's figure includes reading and converting the file.
//
// Usage: tarvona_report_bench [benchmark flags] [ROWS]   (default 1000000 rows of 6 values)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "text/number_text.h"
#include "report/report_page.h"
#include "report/result_table.h"

namespace {

using tarvona::con;

constexpr int columns = 6;

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// The data set: labels and values as the report will show them, and the
// matrix file that holds them.
struct data_set {
  std::filesystem::path directory;
  std::vector<std::string> labels;
  std::vector<double> values;
};

data_set make_data_set(int rows) {
  data_set data;
  data.directory = std::filesystem::temp_directory_path() / "tarvona-report-bench";
  std::filesystem::create_directories(data.directory);
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal(50.0, 15.0);
  file_handle file(std::fopen((data.directory / "BENCH.dat").c_str(), "wb"));
  std::fprintf(file.get(), "%d %d \r\n", rows, columns);
  for (int j = 1; j <= columns; ++j) std::fprintf(file.get(), "v%d ", j);
  std::fputs("\r\n", file.get());
  for (int i = 1; i <= rows; ++i) {
    data.labels.push_back("obs" + std::to_string(i));
    std::fprintf(file.get(), "%s ", data.labels.back().c_str());
    for (int j = 0; j < columns; ++j) {
      // Stored as the matrix file writer stores values: 6 significant digits.
      tarvona::number_text text = tarvona::format_general(normal(random), 6);
      std::fwrite(text.data, 1, text.size, file.get());
      std::fputc(' ', file.get());
      data.values.push_back(tarvona::to_number(text.view()));
    }
    std::fputs("\r\n", file.get());
  }
  return data;
}

data_set* the_data = nullptr;

std::string output_path() { return (the_data->directory / "report.out").string(); }

void stdio_rows(benchmark::State& state, bool flush_each_line) {
  const data_set& data = *the_data;
  std::size_t bytes = 0;
  for (auto _ : state) {
    file_handle out(std::fopen(output_path().c_str(), "w"));
    bytes = 0;
    for (std::size_t i = 0; i < data.labels.size(); ++i) {
      int written = std::fprintf(out.get(), "%-10s ", data.labels[i].c_str());
      const double* row = &data.values[i * columns];
      for (int j = 0; j < columns; ++j) written += std::fprintf(out.get(), "%10.5f ", row[j]);
      std::fputc('\n', out.get());
      if (flush_each_line) std::fflush(out.get());
      bytes += static_cast<std::size_t>(written) + 1;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void report_raw_data(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(the_data->directory);
  tarvona::settings().base_name = "BENCH";
  tarvona::settings().data_name = "BENCH";
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    con().redirect(output_path());
    tarvona::current_report() = tarvona::report_state{};
    try {
      tarvona::print_result_file(".dat", "Raw Data Matrix");
    } catch (const tarvona::run_ended&) {
      state.SkipWithError("the report failed");
    }
    con().reset();
    bytes = std::filesystem::file_size(output_path());
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  data_set data = make_data_set(rows);
  the_data = &data;
  benchmark::RegisterBenchmark("stdio_rows/buffered", stdio_rows, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("stdio_rows/flush_each_line", stdio_rows, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("report_raw_data", report_raw_data)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(data.directory);
  return 0;
}
