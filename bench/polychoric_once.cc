// The polychoric matrix as a whole process, for timing against R's calls
// alone: reads a data set file (header "n p", the labels, one labelled row
// per observation) in one streaming pass into the joint category tables,
// estimates every pair and prints a summary; with a third argument, writes
// the matrix there (one row a line, 17 significant digits) for comparing.
//
// Usage: tarvona_polychoric_once DATA [THREADS [MATRIX_OUT]]
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "association/category_tables.h"
#include "polychoric/polychoric_matrix.h"
#include "text/number_text.h"
#include "text/token_reader.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s DATA [THREADS [MATRIX_OUT]]\n", argv[0]);
    return 2;
  }
  tarvona::token_reader reader(argv[1]);
  std::string_view token;
  if (!reader.is_open() || !reader.read(token)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const long long observations = static_cast<long long>(tarvona::to_number(token));
  reader.read(token);
  const int items = static_cast<int>(tarvona::to_number(token));
  std::vector<std::string> labels;
  for (int j = 0; j < items && reader.read(token); ++j) labels.emplace_back(token);
  tarvona::category_table_stream stream(items);
  std::vector<double> row(static_cast<std::size_t>(items));
  for (long long i = 0; i < observations; ++i) {
    reader.read(token);  // the row's label
    for (int j = 0; j < items; ++j) {
      if (!reader.read(token)) {
        std::fprintf(stderr, "%s ends early\n", argv[1]);
        return 1;
      }
      row[static_cast<std::size_t>(j)] = tarvona::to_number(token);
    }
    stream.add(row.data());
  }
  try {
    const tarvona::polychoric_result result =
        tarvona::polychoric_correlations(stream.finish(), labels, argc > 2 ? std::stoi(argv[2]) : 0);
    std::printf("%lld x %d: %zu pairs, at most %d steps a pair, %zu at a bound, smoothed %s\n", observations, items,
                static_cast<std::size_t>(items) * static_cast<std::size_t>(items - 1) / 2, result.most_iterations,
                result.bounds.size(), result.smoothed ? "yes" : "no");
    if (argc > 3) {
      std::FILE* out = std::fopen(argv[3], "w");
      if (out == nullptr) return 1;
      for (int j = 0; j < items; ++j) {
        for (int k = 0; k < items; ++k)
          std::fprintf(out, "%s%.17g", k ? " " : "", result.estimates[static_cast<std::size_t>(j * items + k)]);
        std::fprintf(out, "\n");
      }
      std::fclose(out);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
