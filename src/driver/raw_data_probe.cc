#include "driver/raw_data_probe.h"

#include <string>

#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

// Reads the first `count` header tokens and returns the last one as an integer.
int probe_header(int count) {
  std::string file_name = result_file("dat");
  token_reader reader(file_name);
  if (!reader.is_open()) fatal_error("Initialization: cannot open raw data file", file_name);
  std::string_view token;
  for (int i = 0; i < count; ++i) {
    if (!reader.read(token)) fatal_error("Initialization: error raw data file", file_name);
  }
  return to_integer(token);
}

}  // namespace

int count_observations() { return probe_header(1); }

int count_variables() { return probe_header(2); }

}  // namespace tarvona
