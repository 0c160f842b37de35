/*
 * Sets up an in-process run of extraction code inside a temporary directory and undoes it
 * afterwards. The constructor saves the working directory, moves into dir, installs fresh settings
 * with base name "T" and captures console output; the destructor clears console and settings
 * before moving back. Result files are then T.<extension> inside dir.
 */
#include "extraction_fixture.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"

namespace tarvona::testing {

extraction_fixture::extraction_fixture() {
  previous_directory_ = std::filesystem::current_path().string();
  // The old directory is taken first so the destructor can return to it.
  if (chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir failed");
  // Assigned in place: GCC 12 at -O3 misreads a fresh record followed by a
  // string assignment as an overlapping copy.
  run_settings fresh;
  fresh.base_name = "T";
  settings() = fresh;
  con().reset();
  con().capture(&console_text_);
  // The parameters block leaves the console at 3 significant digits.
  con().set_precision(3);
}

extraction_fixture::~extraction_fixture() {
  con().reset();
  settings() = run_settings{};
  // A destructor cannot throw, so failing to return ends the program.
  if (chdir(previous_directory_.c_str()) != 0) std::terminate();
}

int extraction_fixture::run(const std::function<void()>& step) {
  try {
    step();
  } catch (const run_ended& ended) {
    // Only run_ended is caught; its closing message goes to the captured console before its exit
    // code is returned, and any other exception reaches the test.
    print_run_end(ended);
    return ended.exit_code;
  }
  return 0;
}

void extraction_fixture::write_association(const std::string& extension,
                                           const std::vector<std::vector<double>>& rows) const {
  int n = static_cast<int>(rows.size());
  // Each row must hold at least as many values as there are rows.
  matrix association(n, n, 0.0);
  association.label_rows("v");
  association.label_cols("v");
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      association.at(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  association.write_file(dir.file(result_name(extension)));
}

matrix extraction_fixture::result(const std::string& extension) const {
  return matrix::from_file(dir.file(result_name(extension)));
}

std::string extraction_fixture::result_text(const std::string& extension) const {
  return dir.read(result_name(extension));
}

std::string result_name(const std::string& extension) { return "T." + extension; }

matrix row_of(const std::vector<double>& values) {
  matrix row(1, static_cast<int>(values.size()), 0.0);
  row.label_cols("Factor");
  for (std::size_t j = 0; j < values.size(); ++j) row.at(0, static_cast<int>(j)) = values[j];
  return row;
}

}  // namespace tarvona::testing
