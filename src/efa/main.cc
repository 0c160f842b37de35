// tarvona-efa: common-factor models by minres and maximum likelihood, rotated,
// with the fit statistics reviewers ask for.
#include <cstdio>
#include <iostream>
#include <string>

#include "efa/efa_analysis.h"
#include "efa/efa_command_line.h"
#include "efa/efa_error.h"
#include "efa/efa_files.h"
#include "efa/efa_report.h"
#include "efa/score_pass.h"
#include "run/companion_exit.h"
#include "run/worker_threads.h"
#include "text/file_handle.h"

namespace {

// Prefix for the messages this program writes to standard error.
constexpr const char* program = "tarvona-efa";

bool write_text(std::FILE* file, const std::string& text) {
  // Succeeds only when every byte was written and the flush succeeded, so a write error shows up
  // here rather than after the function returns.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvona;
  efa_options options;
  options.threads = worker_threads();
  // A non-negative code means the command line has been fully handled, with an error or
  // information already printed, and main exits with that code. Only a negative code goes on to
  // the analysis.
  if (int code = parse_efa_command_line(argc, argv, options, std::cout, std::cerr); code >= 0) return code;
  return run_companion(program, [&] {
    const efa_results results = run_efa(options);
    // When parallel analysis chose the number of factors, a note goes to standard error so it is
    // seen even when standard output holds JSON.
    if (results.factors_from_parallel) {
      std::cerr << program << ": " << results.factors << (results.factors == 1 ? " factor" : " factors")
                << " (parallel analysis; give --factors to choose)\n";
    }
    // The file list is in the order it is reported: matrix files, then the scores when asked for,
    // then the JSON document.
    std::vector<std::string> files = write_matrix_files(results, options);
    if (options.scores) {
      files.push_back(output_path(options, results.input.base, "esc"));
      write_factor_scores(results, files.back());
    }
    const std::string json_path = output_path(options, results.input.base, "efa.json");
    // The JSON path is added before the document is built, so the document lists itself among the
    // files.
    files.push_back(json_path);
    const std::string document = efa_json(results, options, files);
    {
      file_handle json_file = open_file(json_path, "wb");
      if (!json_file || !write_text(json_file.get(), document))
        return companion_error(program, "cannot write " + json_path);
    }
    // A named --json file gets a second copy of the same document; "-" means standard output and
    // is handled below.
    if (!options.json_file.empty() && options.json_file != "-") {
      file_handle json_file = open_file(options.json_file, "wb");
      if (!json_file || !write_text(json_file.get(), document))
        return companion_error(program, "cannot write " + options.json_file);
    }
    // With --json -, standard output holds the document alone.
    const std::string report =
        options.json_file == "-" ? document : format_efa_report(results, options, files);
    if (!write_text(stdout, report)) return companion_error(program, "cannot write the report");
    return 0;
  });
}
