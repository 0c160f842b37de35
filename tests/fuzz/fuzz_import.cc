// Fuzzes the importer in-process. An input is a line of option letters and
// then the CSV text:
//   , ; t   the delimiter (comma, semicolon, tab; else detected)
//   c       --decimal-comma
//   M R     --missing mean, --missing refuse (else listwise)
//   i       --id with the first header cell's text
//   n       --na x
//   k x     --columns b,a  /  --exclude b
// An import that fails must say why in one line and leave no file. One that
// succeeds must leave exactly the data set: a matrix file that tarvona reads,
// with the rows and variables the report counts, labels that keep every
// rule, values that are whole numbers; and exporting it and importing the
// CSV again must give the same data set, byte for byte.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "export/matrix_export.h"
#include "fuzz/fuzz_harness.h"
#include "import/csv_import.h"
#include "import/number_cell.h"
#include "matrix/matrix.h"
#include "matrix/memory_limit.h"
#include "run/fatal_error.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona::fuzzing {
namespace {

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using owned_file = std::unique_ptr<std::FILE, file_closer>;

import_options options_from(std::string_view letters, std::string_view csv) {
  import_options options;
  for (char letter : letters) {
    switch (letter) {
      case ',': case ';': options.delimiter = letter; break;
      case 't': options.delimiter = '\t'; break;
      case 'c': options.decimal_comma = true; break;
      case 'M': options.missing = missing_policy::mean; break;
      case 'R': options.missing = missing_policy::refuse; break;
      case 'n': options.missing_markers.push_back("x"); break;
      case 'k': options.columns = {"b", "a"}; break;
      case 'x': options.exclude = {"b"}; break;
      case 'i': {
        std::string_view header = csv.substr(0, csv.find_first_of(",;\t\r\n"));
        options.id_column = std::string(header.empty() ? "id" : header);
        break;
      }
      default: break;
    }
  }
  return options;
}

std::set<std::string> files_here() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

bool valid_label(const std::string& label) {
  if (label.empty() || label.size() > matrix::max_label_size) return false;
  if (static_cast<unsigned char>(label[0]) >= 128) return false;
  for (char c : label) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127) return false;
  }
  return true;
}

void check_data_set(const import_report& report) {
  if (files_here() != std::set<std::string>{"input.csv", "FUZZ.dat"}) __builtin_trap();
  matrix data(0, 0);
  if (!matrix::try_from_file("FUZZ.dat", data)) __builtin_trap();
  if (data.nrows() != report.rows_written || data.ncols() != static_cast<int>(report.variables.size())) {
    __builtin_trap();
  }
  std::set<std::string> columns;
  for (int j = 0; j < data.ncols(); ++j) {
    if (!valid_label(data.getcollab(j)) || !columns.insert(data.getcollab(j)).second) __builtin_trap();
  }
  std::set<std::string> rows;
  for (int i = 0; i < data.nrows(); ++i) {
    if (!valid_label(data.getrowlab(i)) || !rows.insert(data.getrowlab(i)).second) __builtin_trap();
  }
  // Every value token is a whole number with a point, finite, and tarvona
  // reads it to the value in the matrix.
  token_reader tokens("FUZZ.dat");
  std::string_view token;
  for (int skip = 0; skip < 2 + data.ncols(); ++skip) {
    if (!tokens.read(token)) __builtin_trap();
  }
  for (int i = 0; i < data.nrows(); ++i) {
    if (!tokens.read(token)) __builtin_trap();
    for (int j = 0; j < data.ncols(); ++j) {
      if (!tokens.read(token)) __builtin_trap();
      number_shape shape = shape_of_number(token);
      if (shape != number_shape::whole && shape != number_shape::with_point) __builtin_trap();
      double value = to_number(token);
      if (!std::isfinite(value) || std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(data.at(i, j))) {
        __builtin_trap();
      }
    }
  }
}

void check_round_trip() {
  std::string error;
  {
    owned_file out(std::fopen("out.csv", "wb"));
    export_counts counts;
    if (!out || !export_matrix_file("FUZZ.dat", ',', out.get(), counts, &error)) __builtin_trap();
  }
  owned_file again(std::fopen("out.csv", "rb"));
  import_options options;
  options.delimiter = ',';
  import_report report;
  if (!again || !import_csv(again.get(), "out.csv", "AGAIN.dat", options, report, &error)) __builtin_trap();
  if (read_fuzz_file("AGAIN.dat") != read_fuzz_file("FUZZ.dat")) __builtin_trap();
}

}  // namespace
}  // namespace tarvona::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvona::fuzzing::enter_fuzz_directory();
  // The data sets here are small; the fuzzing bound on one matrix must not
  // make the reader refuse them.
  tarvona::set_matrix_memory_limit(std::size_t{1} << 26);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvona;
  fuzzing::clear_fuzz_directory();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t line_end = input.find('\n');
  std::string_view letters = line_end == std::string_view::npos ? input : input.substr(0, line_end);
  std::string_view csv = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  fuzzing::write_fuzz_file("input.csv", csv);
  import_options options = fuzzing::options_from(letters, csv);
  import_report report;
  std::string error;
  bool imported = false;
  {
    fuzzing::owned_file file(std::fopen("input.csv", "rb"));
    if (!file) __builtin_trap();
    try {
      imported = import_csv(file.get(), "input.csv", "FUZZ.dat", options, report, &error);
    } catch (const run_ended&) {
      __builtin_trap();  // the importer ends no run: it reports errors as values
    }
  }
  if (!imported) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    if (fuzzing::files_here() != std::set<std::string>{"input.csv"}) __builtin_trap();
    return 0;
  }
  fuzzing::check_data_set(report);
  fuzzing::check_round_trip();
  return 0;
}
