// tarvona-scales: how reliable are the scales the factors suggest?
#include <cstdio>
#include <iostream>
#include <string>

#include "run/companion_exit.h"
#include "run/worker_threads.h"
#include "scales/scales_analysis.h"
#include "scales/scales_command_line.h"
#include "scales/scales_json.h"
#include "scales/scales_report.h"
#include "text/file_handle.h"

namespace {

// The name passed to run_companion and companion_error.
constexpr const char* program = "tarvona-scales";

// True only when every byte was written and the flush succeeded.
bool write_whole(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvona;
  scales_options options;
  options.threads = worker_threads();
  // A non-negative code from the parser ends the program at once with that code; a negative one
  // goes on to the analysis.
  if (int code = parse_scales_command_line(argc, argv, options, std::cout, std::cerr); code >= 0) return code;
  return run_companion(program, [&] {
    const scales_results results = run_scales(options);
    const std::string json = scales_json(results, options);
    const std::string json_name = output_path(options, results.base + ".scales.json");
    // The JSON goes to the default file beside the results and to options.json_file; empty names
    // and "-" are skipped here.
    for (const std::string& name : {json_name, options.json_file}) {
      if (name.empty() || name == "-") continue;
      file_handle file = open_file(name, "wb");
      // release hands the FILE to fclose so that its result can be checked; a failed close counts
      // as a failed write.
      if (!file || !write_whole(file.get(), json) || std::fclose(file.release()) != 0)
        return companion_error(program, "cannot write " + name);
    }
    // With json_file "-", standard output gets the JSON instead of the text report.
    const std::string report = options.json_file == "-" ? json : format_scales_report(results, options);
    if (!write_whole(stdout, report)) return companion_error(program, "cannot write the report");
    return 0;
  });
}
