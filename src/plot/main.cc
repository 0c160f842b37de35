// tarvona-plot: figures of a tarvona run, drawn from the result files it
// left (scree plot, loading pattern heat map, loading plots, scores).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "figure/canvas.h"
#include "plot/plot_error.h"
#include "plot/plot_run.h"
#include "run/companion_exit.h"
#include "run/data_set_name.h"

namespace {

constexpr const char* program = "tarvona-plot";

// Each usage error goes with the program's name to the shared companion helper, and what it
// returns becomes main's exit status.
int usage_error(const std::string& message) { return tarvona::companion_usage_error(program, message); }

}  // namespace

int main(int argc, char** argv) {
  using tarvona::plot::plot_options;
  plot_options options;
  std::string format = "svg";
  // The option is parsed into this local and copied into options only when it is given, so the run
  // can tell an absent value from an explicit 0.
  double min_eigenvalue = 0.0;
  CLI::App app(
      "Draws the figures of a tarvona run from the result files it left for\n"
      "DATASET: the scree plot, the loading pattern as a heat map, loading plots of\n"
      "pairs of factors and the factor scores. Each figure written is named on a\n"
      "line of standard output; a missing result file skips its figures.",
      program);
  app.footer("Exit status: 0 when a figure was written, 1 on an error, 2 on a usage\nerror. See tarvona-plot(1).");
  app.get_formatter()->column_width(26);
  app.set_help_flag("-h,--help", "Print this help and exit");
  // TARVONA_VERSION is a string-literal macro, joined to the text around it by literal
  // concatenation.
  app.set_version_flag("--version", "tarvona-plot (Tarvona) " TARVONA_VERSION, "Print the version and exit");
  app.add_option("DATASET", options.dataset, "the data set, named as for tarvona\n(survey reads SURVEY.*)")
      ->required()
      ->type_name("");
  // Any case of svg, png or pdf passes this check; parse_image_format below turns the text into
  // options.format.
  app.add_option("--format", format, "svg (the default), png or pdf")
      ->check(CLI::IsMember({"svg", "png", "pdf"}, CLI::ignore_case))
      ->type_name("FORMAT");
  app.add_option("-o,--output-dir", options.directory, "directory for the figures\n(default: the current one)")
      ->type_name("DIR");
  // Fewer than 2 factors would leave no pair to plot, so the range starts at 2.
  app.add_option("--factors", options.factors,
                 "loading plots for each pair among the\nfirst K factors (default 3)")
      ->check(CLI::Range(2, 1000))
      ->type_name("K");
  CLI::Option* minimum = app.add_option("--min-eigenvalue", min_eigenvalue,
                                        "the run's minimum eigenvalue (its -M),\ndrawn on the scree plot")
                             ->check(CLI::NonNegativeNumber)
                             ->type_name("X");
  app.add_option("--membership", options.membership,
                 "membership file of a classification\n(default membership.dat)")
      ->type_name("FILE");
  app.add_flag("--q-type", options.q_type, "draw the files of a Q-type run (qdata.*)");

  try {
    // CLI11 reports help and version requests as exceptions thrown from parse, so each is answered
    // here with exit 0 before any other parse error becomes a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::puts("tarvona-plot (Tarvona) " TARVONA_VERSION);
    return 0;
  } catch (const CLI::ParseError& error) {
    return usage_error(error.what());
  }
  std::string base;
  std::string name_error;
  // The data set's name is checked before anything is drawn, and a bad name is a usage error
  // rather than a run error.
  if (!tarvona::data_set_base_name(options.dataset, base, &name_error)) return usage_error(name_error);
  if (!tarvona::figure::parse_image_format(format, &options.format))
    return usage_error("unknown format " + format);
  // An option converts to true only when it was given on the command line, so a default of 0 never
  // overrides options.min_eigenvalue.
  if (*minimum) options.min_eigenvalue = min_eigenvalue;

  // Inside the companion run, plot_error becomes an error report through companion_error; the
  // lambda returns 0 when plot_run finishes without one.
  return tarvona::run_companion(program, [&] {
    try {
      tarvona::plot::plot_run(options);
    } catch (const tarvona::plot::plot_error& error) {
      return tarvona::companion_error(program, error.message);
    }
    return 0;
  });
}
