// Shared by the tarvona-report tests: directories holding a real tarvona
// run, the companions' JSON fixtures, and running tarvona-report there.
#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {

inline std::string source_file(const std::string& relative) {
  return read_file(std::string(TARVONA_SOURCE_DIR) + "/" + relative);
}

/// examples/SURVEY.dat and the files of `tarvona survey <arguments>`.
inline void run_survey(const temp_dir& dir, const std::vector<std::string>& arguments = {"survey", "-S"}) {
  dir.write("SURVEY.dat", source_file("examples/SURVEY.dat"));
  const run_result run = run_tarvona_binary(dir, arguments);
  if (run.exit_code != 0) throw std::runtime_error("tarvona failed: " + run.output);
}

/// The survey's JSON fixtures of tarvona-efa and tarvona-scales.
inline void add_companion_files(const temp_dir& dir) {
  dir.copy_fixture("web_report_survey.efa.json", "SURVEY.efa.json");
  dir.copy_fixture("web_report_survey.scales.json", "SURVEY.scales.json");
}

inline run_result run_report(const temp_dir& dir, const std::vector<std::string>& arguments) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, arguments);
}

/// What follows each `marker` in `text` up to the next `end`, in order:
/// values_after(page, " id=\"", '"') lists the page's ids.
inline std::vector<std::string> values_after(const std::string& text, const std::string& marker, char end) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    const std::size_t start = at + marker.size();
    found.push_back(text.substr(start, text.find(end, start) - start));
  }
  return found;
}

/// How often `needle` occurs in `text`.
inline std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace tarvona::testing
