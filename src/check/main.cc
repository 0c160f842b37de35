// tarvona-check: is a data set fit for factoring, and how many factors?
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "check/check_analysis.h"
#include "check/check_command_line.h"
#include "check/check_json.h"
#include "check/check_report.h"
#include "check/scree_chart.h"
#include "polychoric/missing_answers.h"
#include "run/companion_exit.h"
#include "run/data_set_name.h"
#include "text/replaced_file.h"

namespace {

constexpr const char* program = "tarvona-check";

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvona;
  check_options options;
  if (int code = parse_check_command_line(argc, argv, options, std::cout, std::cerr); code >= 0) return code;
  // Whatever the program's libraries would print goes nowhere near the report.
  return run_companion(program, [&] {
    const check_results results = run_check(options);
    // The plot first: a report on standard output means that all went well.
    if (!options.plot_file.empty()) draw_scree_chart(results, options, options.plot_file);
    // The pairwise counts beside the data set, when any answer is missing.
    if (results.data.missing.any)
      write_pair_count_file(results.data.missing, results.data.labels,
                            data_set_base_name(options.data_set) + ".pwn");
    if (!options.json_file.empty() && options.json_file != "-") {
      std::string error;
      if (!write_whole_file(options.json_file, format_check_json(results, options), &error))
        return companion_error(program, error);
    }
    const std::string report =
        options.json_file == "-" ? format_check_json(results, options) : format_check_report(results, options);
    if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() || std::fflush(stdout) != 0)
      return companion_error(program, "cannot write the report");
    return 0;
  });
}
