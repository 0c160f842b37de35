// The floor of every streaming pass: tokenise a raw data file with the
// program's own reader and convert every value with its own converter, and
// nothing else. The whole-run benchmark (run_whole_bench.sh) divides each
// run's time by this program's time on the same file.
//
// Usage: tarvona_parse_only FILE.dat
// Prints the number of values read and their sum (so no work can be skipped).
#include <cstdio>
#include <string>
#include <string_view>

#include "text/number_text.h"
#include "text/token_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.dat\n", argv[0]);
    return 2;
  }
  tarvona::token_reader reader(argv[1]);
  if (!reader.is_open()) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::string_view token;
  if (!reader.read(token)) return 1;
  const int observations = tarvona::to_integer(token);
  if (!reader.read(token)) return 1;
  const int variables = tarvona::to_integer(token);
  for (int j = 0; j < variables; ++j) {
    if (!reader.read(token)) return 1;
  }
  long long count = 0;
  double sum = 0.0;
  for (int i = 0; i < observations; ++i) {
    if (!reader.read(token)) return 1;
    for (int j = 0; j < variables; ++j) {
      if (!reader.read(token)) return 1;
      sum += tarvona::to_number(token);
      ++count;
    }
  }
  std::printf("%lld values, sum %.17g\n", count, sum);
  return 0;
}
