/*
 * Reads tarvona-check's command line into check_options with CLI11. Most values are first taken as
 * text and checked only in the callback handed to parse_companion_arguments, once every option is
 * known. That lets one option's default depend on another: --cor poly lowers the default iteration
 * count unless --iterations was given. Ranges, the quantile's form, the missing-answer method and
 * the plot file's format are validated there, each failure raised as a CLI11 validation error
 * naming the option.
 */
#include "check/check_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "data_set/number_token.h"
#include "companion_cli/companion_arguments.h"
#include "figure/canvas.h"
#include "run/data_set_name.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

constexpr const char* version_text = "tarvona-check (Tarvona) " TARVONA_VERSION;

constexpr const char* description =
    "Is a data set fit for factoring, and how many factors should tarvona keep?\n"
    "Reads DATASET.dat (upper-cased, as tarvona names it) with tarvona's own\n"
    "reader and correlation pass, writes no result file of tarvona, and prints:\n"
    "  1. Data: observations, variables, value tokens that are not numbers\n"
    "     (tarvona reads them as 0), constant variables, near-duplicate pairs,\n"
    "     variables that correlate with no other.\n"
    "  2. Adequacy: determinant of R, Bartlett's test of sphericity, the\n"
    "     Kaiser-Meyer-Olkin measure and each variable's MSA; a singular R\n"
    "     with the variables that are exact combinations of others.\n"
    "  3. Number of factors: tarvona's eigenvalue-above-1 rule, Horn's parallel\n"
    "     analysis for components and for common factors, Velicer's minimum\n"
    "     average partial test (squares and fourth powers), and the line\n"
    "     \"Suggested:\" with the -N option of each rule.\n"
    "--json writes the same numbers, unrounded, as one JSON document.";

constexpr const char* footer =
    "The same seed gives the same report on every machine and for any number\n"
    "of threads. Exit status: 0 when the report was printed, 1 when the data\n"
    "cannot be read or the plot cannot be written, 2 on a usage error.\n"
    "See tarvona-check(1).";

}  // namespace

int parse_check_command_line(int argc, const char* const* argv, check_options& options, std::ostream& out,
                             std::ostream& err) {
  // hardware_concurrency may report 0, so the default is raised to at least one thread.
  options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  CLI::App app(description, "tarvona-check");
  app.footer(footer);
  app.get_formatter()->column_width(22);
  app.set_version_flag("--version", version_text, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  // The defaults are kept as text so the same range check in the callback covers given and default
  // values alike.
  std::string iterations = std::to_string(options.iterations);
  // Left empty when not given, so options.quantile keeps its default of 0.95.
  std::string quantile;
  std::string seed = std::to_string(options.seed);
  std::string threads = std::to_string(options.threads);
  std::string correlation = "pearson", missing = "pairwise";
  // Set only by the each() callback, which runs only when --iterations appears, so an explicit
  // value is never replaced by the polychoric default.
  bool iterations_given = false;
  app.add_option("DATASET", options.data_set, "the data set: DATASET.dat")->required()->type_name("");
  app.add_option("--iterations", iterations,
                 "random data sets of the parallel\nanalysis (default 1000; with --cor poly\n20 resampled ones)")
      ->type_name("N")
      ->each([&](const std::string&) { iterations_given = true; });
  app.add_option("--cor", correlation, "pearson or poly (polychoric, for\nordinal items; default pearson)")
      ->type_name("KIND");
  app.add_option("--missing", missing,
                 "pairwise, listwise or fiml: how NA answers\nare treated (default pairwise)")
      ->type_name("HOW");
  app.add_option("--quantile", quantile, "quantile of their eigenvalues to\ncompare with (default 0.95)")
      ->type_name("Q");
  app.add_option("--seed", seed, "seed of the random numbers (default 1)")->type_name("S");
  app.add_option("--threads", threads, "threads of the parallel analysis\n(default: the number of cores)")
      ->type_name("N");
  app.add_option(
         "--plot", options.plot_file,
         "draw the scree plot of the observed and\nsimulated eigenvalues into FILE\n(.svg, .png or .pdf)")
      ->type_name("FILE");
  app.add_option("--json", options.json_file,
                 "write every number of the report into\nFILE as JSON (- for standard output,\nin place of the report)")
      ->type_name("FILE");
  return parse_companion_arguments(app, argc, argv, version_text, out, err, [&] {
    std::string base;
    std::string name_error;
    // The data set name is checked first; its error is raised without an option name.
    if (!data_set_base_name(options.data_set, base, &name_error)) throw CLI::ValidationError(name_error);
    if (correlation != "pearson" && correlation != "poly")
      throw CLI::ValidationError("--cor", "not pearson or poly: " + correlation);
    options.polychoric = correlation == "poly";
    if (!parse_missing_method(missing, options.missing))
      throw CLI::ValidationError("--missing", "not pairwise, listwise or fiml: " + missing);
    // E.g. --cor poly alone gives resampled_iterations, while --cor poly --iterations 500 keeps
    // 500.
    if (options.polychoric && !iterations_given) iterations = std::to_string(resampled_iterations);
    options.iterations = whole_number("--iterations", iterations, 1, 10000000);
    options.seed = whole_number<std::uint64_t>("--seed", seed, 0, UINT64_MAX);
    options.threads = whole_number("--threads", threads, 1, 1024);
    // The numeric prefix must cover the whole text, so "0.9x" is refused; "1.5" fails the range
    // test, and a not-a-number fails it too because both comparisons are false.
    if (!quantile.empty()) {
      const std::size_t digits = number_prefix_length(quantile);
      options.quantile = to_number(quantile);
      if (digits == 0 || digits != quantile.size() || !(options.quantile >= 0.0 && options.quantile <= 1.0))
        throw CLI::ValidationError("--quantile", "not a number from 0 to 1: " + quantile);
    }
    figure::image_format format;
    std::string error;
    // Only a given plot file is checked; its format must follow from the path, with the reason for
    // a refusal passed on.
    if (!options.plot_file.empty() && !figure::image_format_of_path(options.plot_file, &format, &error))
      throw CLI::ValidationError("--plot", error);
  });
}

}  // namespace tarvona
