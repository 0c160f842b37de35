// Fuzzes the matrix file reader with arbitrary bytes. A file that reads must
// survive a write and a second read with the same dimensions and labels,
// and from then on its text must be a fixed point of reading and writing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/fatal_error.h"
#include "fuzz/fuzz_harness.h"
#include "matrix/matrix.h"

namespace tarvona::fuzzing {
namespace {

bool same_shape_and_labels(const matrix& a, const matrix& b) {
  if (a.nrows() != b.nrows() || a.ncols() != b.ncols()) return false;
  for (int i = 0; i < a.nrows(); ++i) {
    if (a.getrowlab(i) != b.getrowlab(i)) return false;
  }
  for (int j = 0; j < a.ncols(); ++j) {
    if (a.getcollab(j) != b.getcollab(j)) return false;
  }
  return true;
}

bool labels_fit(const matrix& a) {
  for (int i = 0; i < a.nrows(); ++i) {
    if (a.getrowlab(i).size() > matrix::max_label_size) return false;
  }
  for (int j = 0; j < a.ncols(); ++j) {
    if (a.getcollab(j).size() > matrix::max_label_size) return false;
  }
  return true;
}

void check_round_trip() {
  matrix input = matrix::from_file("input.dat");
  if (!labels_fit(input)) __builtin_trap();
  input.write_file("first.dat");
  matrix first = matrix::from_file("first.dat");
  if (!same_shape_and_labels(input, first)) __builtin_trap();
  // Values lose digits only in the first write (and a non-finite value
  // turns into 0 when read back), so the second and third texts agree.
  first.write_file("second.dat");
  matrix::from_file("second.dat").write_file("third.dat");
  if (read_fuzz_file("second.dat") != read_fuzz_file("third.dat")) __builtin_trap();
}

}  // namespace
}  // namespace tarvona::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvona::fuzzing::enter_fuzz_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvona;
  fuzzing::clear_fuzz_directory();
  fuzzing::write_fuzz_file("input.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    fuzzing::check_round_trip();
  } catch (const run_ended& ended) {
    // A refused file ends with a matrix error line and exit code 1, never
    // anything else.
    print_run_end(ended);
    if (ended.exit_code != 1 || fuzzing::console_sink().rfind("Matrix: ", 0) != 0) __builtin_trap();
  }
  return 0;
}
