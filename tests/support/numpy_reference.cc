/*
 * Runs a Python reference script through the shell and parses its "name values..." lines into a
 * map from name to numbers, for tests to compare with.
 */
#include "support/numpy_reference.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tarvona::testing {

std::string run_reference_script(const std::string& script, const std::string& arguments) {
  const std::string command =
      "/usr/bin/python3 '" + std::string(TARVONA_SOURCE_DIR) + "/" + script + "' " + arguments;
  // pclose as the deleter reaps the child; if popen fails, the output is empty. Only the script
  // path is quoted, so the shell splits `arguments`.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, got);
  return output;
}

std::map<std::string, std::vector<double>> reference_values(const std::string& output) {
  std::map<std::string, std::vector<double>> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    // Blank lines are skipped.
    if (!(words >> name)) continue;
    // A name that appears on several lines collects all their values in one list; a name with no
    // values still gets an empty entry.
    std::vector<double>& list = values[name];
    std::string word;
    while (words >> word) {
      // A word that is not wholly a number is a broken script: fail the test
      // rather than compare with a made-up value.
      char* end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      if (*end != '\0') throw std::runtime_error("not a number in the reference output: " + word);
      list.push_back(value);
    }
  }
  return values;
}

}  // namespace tarvona::testing
