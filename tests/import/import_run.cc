/*
 * Runs the tarvona-import binary in a temporary directory and gathers what the tests compare: the
 * exit code, both output streams, the contents of T.dat and the name of every other file left
 * behind. run_import writes the CSV as input.csv. It then puts that name and the set name t before
 * the extra arguments.
 */
#include "import/import_run.h"

#include <filesystem>

namespace tarvona::testing {

import_run run_import_in(const temp_dir& dir, const std::vector<std::string>& arguments,
                         const std::string& standard_input) {
  run_result result = run_binary(TARVONA_COMPANION_BINARY, dir, arguments, standard_input);
  import_run run;
  run.exit_code = result.exit_code;
  run.output = result.output;
  run.errors = result.errors;
  run.written = dir.exists("T.dat");
  run.data_set = run.written ? dir.read("T.dat") : "";
  // Only input.csv and T.dat are expected in the directory.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name != "input.csv" && name != "T.dat") run.strays.push_back(name);
  }
  return run;
}

import_run run_import(const std::string& csv, const std::vector<std::string>& arguments) {
  temp_dir dir;
  dir.write("input.csv", csv);
  std::vector<std::string> all = {"input.csv", "t"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return run_import_in(dir, all);
}

std::string companion_path(const std::string& name) {
  return (std::filesystem::path(TARVONA_COMPANION_BINARY).parent_path() / name).string();
}

}  // namespace tarvona::testing
