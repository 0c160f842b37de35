#include "check/check_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <ostream>
#include <thread>

#include "figure/canvas.h"

namespace tarvona {

namespace {

constexpr const char* version_text = "tarvona-check (Tarvona) 1.0";

constexpr const char* description =
    "Checks whether a data set is fit for factoring and how many factors to keep.\n"
    "Reads DATASET.dat (upper-cased, as tarvona names it) and prints a report:\n"
    "  1. Data: observations, variables, value tokens that are not numbers\n"
    "     (tarvona reads them as 0), constant variables, near-duplicate pairs,\n"
    "     variables that correlate with no other.\n"
    "  2. Adequacy: determinant of R, Bartlett's test of sphericity, the\n"
    "     Kaiser-Meyer-Olkin measure and each variable's MSA; a singular R\n"
    "     with the variables that are exact combinations of others.\n"
    "  3. Number of factors: tarvona's eigenvalue-above-1 rule, Horn's parallel\n"
    "     analysis for components and for common factors, Velicer's minimum\n"
    "     average partial test (squared and fourth powers), and a line of\n"
    "     suggested -N options.\n"
    "Writes no result file of tarvona. Exit status: 0 when the report was\n"
    "printed, 1 when the data cannot be read, 2 on a usage error.";

}  // namespace

int parse_check_command_line(int argc, const char* const* argv, check_options& options, std::ostream& out,
                             std::ostream& err) {
  options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  CLI::App app(description, "tarvona-check");
  app.set_version_flag("--version", version_text);
  app.add_option("DATASET", options.data_set, "The data set: DATASET.dat in the current directory")->required();
  app.add_option("--iterations", options.iterations, "Random data sets of the parallel analysis (default 1000)")
      ->check(CLI::Range(1, 10000000));
  app.add_option("--quantile", options.quantile,
                 "Quantile of the simulated eigenvalues to compare with (default 0.95)")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--seed", options.seed, "Seed of the random numbers (default 1); the same seed gives the same "
                                         "report on every machine and for any number of threads");
  app.add_option("--threads", options.threads, "Threads for the parallel analysis (default: the number of cores)")
      ->check(CLI::Range(1, 1024));
  app.add_option("--plot", options.plot_file,
                 "Draw the scree plot of observed and simulated eigenvalues into FILE (.svg, .png or .pdf)")
      ->type_name("FILE");
  try {
    app.parse(argc, argv);
    figure::image_format format;
    std::string error;
    if (!options.plot_file.empty() && !figure::image_format_of_path(options.plot_file, &format, &error))
      throw CLI::ValidationError("--plot", error);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << version_text << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "tarvona-check: " << error.what() << "\nTry 'tarvona-check --help' for more information.\n";
    return 2;
  }
  return -1;
}

}  // namespace tarvona
