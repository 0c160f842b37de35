/*
 * Runs one whole analysis. It resets the shared settings and the console format, parses the
 * arguments, checks the size of the data set, and prints the header and parameters. It then calls
 * association, extraction, optional rotation, classification and scoring in a fixed order, and
 * finally prints the report. Every stage reads and writes the same settings() record. run_tarvona
 * catches run_ended, bad_alloc and other std exceptions and turns each into an exit code. A
 * console that cannot finish its output forces exit code 1.
 */
#include "driver/run_sequence.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "association/correlation.h"
#include "driver/command_line.h"
#include "run/console.h"
#include "run/fatal_error.h"
#include "driver/local_time.h"
#include "driver/q_type.h"
#include "driver/raw_data_probe.h"
#include "run/run_settings.h"
#include "extraction/principal_components.h"
#include "extraction/principal_factors.h"
#include "matrix/matrix.h"
#include "report/report.h"
#include "rotation/varimax.h"
#include "scoring/classification.h"
#include "scoring/scoring_weights.h"

namespace tarvona {

namespace {

constexpr const char* version_label = "1.0";
constexpr const char* notice_line = "Factor analysis of labelled data matrices";

void print_time(std::time_t when) {
  con() << format_local_time(when);
  con().end_line();
}

// Parsing must come first, because base_name and the Q switch are read right after it. make_q_data
// must run before the final counts, which read the file named by base_name.
void run_analysis(std::vector<std::string>& arguments) {
  run_settings& run = settings();
  console& out = con();
  parse_command_line(arguments);
  if (run.base_name.empty()) fatal_error("Initialization: no data file specified", "");

  // In a Q-type run the observations become the variables.
  int variables = run.q_type ? count_observations() : count_variables();
  // This only lowers the limit. A max_factors of -1 is below any count and stays -1, while 8 with
  // 5 variables becomes 5.
  if (variables < run.max_factors) run.max_factors = variables;
  if (run.q_type) {
    make_q_data();
    // Only a cutoff of exactly 1.0 is replaced, by the Q data's variables over its observations:
    // 10 and 40 give 0.25. A zero observation count leaves 1.0.
    if (run.min_eigenvalue == 1.0) {
      int q_variables = count_variables();
      int q_observations = count_observations();
      if (q_observations != 0) run.min_eigenvalue = static_cast<double>(q_variables) / q_observations;
    }
  }
  // In a Q-type run these counts read qdata.dat.
  if (count_observations() < 2) fatal_error("Initialization: too few observations", "");
  if (count_variables() < 2) fatal_error("Initialization: too few variables", "");

  out << "                    Tarvona " << version_label;
  out.end_line();
  out.end_line();
  out << "           " << notice_line;
  out.end_line();
  out.end_line();
  print_analysis_parameters(arguments);
  out << "Analysis Log";
  out.end_line();
  out << "------------";
  out.end_line();
  std::time_t start = std::time(nullptr);
  out << "Analysis began ";
  print_time(start);

  build_association_matrices();
  if (run.analysis_type == 'F') {
    extract_principal_factors();
  } else {
    extract_components();
  }
  // After extraction, any max_factors below 2 turns rotation and its printout off before
  // rotate_varimax could run.
  if (run.max_factors < 2 && run.rotate) {
    out << "Warning: cannot rotate one factor --  rotation disabled.";
    out.end_line();
    run.rotate = false;
    run.print_rotated = false;
  }
  if (run.rotate) rotate_varimax();
  if (run.auto_classify) classify_observations();
  if (run.compute_scores) score_factors();

  std::time_t end = std::time(nullptr);
  out << "Analysis ended ";
  print_time(end);
  // Fixed notation applies to the elapsed seconds that follow.
  out.set_fixed();
  out << "Elapsed time " << std::difftime(end, start) << " seconds";
  out.end_line();
  print_report();
}

// Any failure that is not one of the two error exits still ends the run
// with a matrix error line and exit code 1.
int end_with_matrix_error(std::string_view message, std::string_view detail) {
  // The run_ended that reaches this handler from matrix_error has its end line printed and its
  // exit code returned, as in run_tarvona's own handler.
  try {
    matrix_error(message, detail);
  } catch (const run_ended& ended) {
    print_run_end(ended);
    return ended.exit_code;
  }
}

}  // namespace

int run_tarvona(int argc, char** argv) {
  // A fresh record and the start format, but an in-process caller's capture
  // of the console stays in place.
  settings() = run_settings{};
  con().reset_format();
  int exit_code = 0;
  try {
    // Copying argv into strings lets parsing upper-case the arguments in place.
    std::vector<std::string> arguments(argv, argv + argc);
    run_analysis(arguments);
  } catch (const run_ended& ended) {
    print_run_end(ended);
    exit_code = ended.exit_code;
  } catch (const std::bad_alloc&) {
    exit_code = end_with_matrix_error("not enough memory", "");
  } catch (const std::exception& error) {
    exit_code = end_with_matrix_error("internal error", error.what());
  }
  // Output that could not be written must not end as a success.
  if (!con().finish()) {
    std::fputs("tarvona: the console output could not be written completely\n", stderr);
    exit_code = 1;
  }
  return exit_code;
}

}  // namespace tarvona
