// tarvona-report: the whole analysis of a data set on one web page.
#include <CLI/CLI.hpp>
#include <ctime>
#include <filesystem>
#include <string>

#include "check/check_error.h"
#include "plot/plot_error.h"
#include "run/companion_exit.h"
#include "run/data_set_name.h"
#include "run/worker_threads.h"
#include "text/replaced_file.h"
#include "web_report/report_error.h"
#include "web_report/report_page.h"

namespace {

// Prefixes every error and usage message through companion_usage_error and companion_error.
constexpr const char* program = "tarvona-report";
// TARVONA_VERSION is joined to the literal at compile time, so it must expand to a string literal.
constexpr const char* version_text = "tarvona-report (Tarvona) " TARVONA_VERSION;

constexpr const char* description =
    "Gathers everything the Tarvona tools left for DATASET into one web page:\n"
    "the checks of the data, their adequacy and the number of factors (computed\n"
    "as tarvona-check does), the run of tarvona (settings, eigenvalues, the\n"
    "pattern, scoring weights), the common-factor solution of tarvona-efa, the\n"
    "reliability of tarvona-scales, and the figures of tarvona-plot. The page is\n"
    "one self-contained HTML file: it needs no network and no script, and\n"
    "prints on clean pages. What is missing is named with the command that\n"
    "makes it.";

constexpr const char* footer =
    "Exit status: 0 when the page was written, 1 when an input is damaged or\n"
    "the page cannot be written (no page is written then), 2 on a usage error.\n"
    "See tarvona-report(1).";

int usage_error(const std::string& message) { return tarvona::companion_usage_error(program, message); }

// The local date as YYYY-MM-DD; its ten characters and the terminating null fit the 16-byte
// buffer.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  tarvona::web_report::report_options options;
  // Set before parsing, and no option changes it, so the thread count comes from worker_threads
  // alone.
  options.threads = tarvona::worker_threads();
  std::string output;
  bool force = false;
  bool date = false;
  CLI::App app(description, program);
  app.footer(footer);
  app.get_formatter()->column_width(24);
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", version_text, "Print the version and exit");
  // An empty type name keeps the help from showing a type after DATASET.
  app.add_option("DATASET", options.dataset, "the data set, named as for tarvona\n(survey reads SURVEY.*)")
      ->required()
      ->type_name("");
  app.add_option("-o,--output", output, "the page (default: DATASET.html, in\nupper case, here)")
      ->type_name("FILE");
  app.add_flag("--force", force, "replace the page if it exists");
  app.add_option("--cut", options.cut, "loadings of at least X in bold\n(default 0.30)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // The whole text must be a number from 0 to 1. "0.3x" stops after 3 of its 4 bytes and
            // is refused, and "1.5" is out of range. Text stod cannot read leaves value at -1, and
            // "nan" fails both comparisons, so both are refused. An empty string returned means
            // the value is valid.
            std::size_t used = 0;
            double value = -1.0;
            try {
              value = std::stod(text, &used);
            } catch (const std::exception&) {
            }
            return used == text.size() && value >= 0.0 && value <= 1.0 ? std::string()
                                                                      : "not a number from 0 to 1: " + text;
          },
          ""))
      ->type_name("X");
  app.add_flag("--date", date, "show today's date in the page's footer");
  app.add_option("--iterations", options.iterations, "of the parallel analysis (default\n1000, as tarvona-check)")
      ->check(CLI::Range(1, 10000000))
      ->type_name("N");
  app.add_option("--seed", options.seed, "of the parallel analysis (default 1)")->type_name("S");
  app.add_flag("--q-type", options.q_type, "show the files of a Q-type run (qdata.*)");
  try {
    // CLI11 reports help and version requests as exceptions derived from ParseError, so their
    // handlers must come before the ParseError one; both exit 0.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::puts(version_text);
    return 0;
  } catch (const CLI::ParseError& error) {
    return usage_error(error.what());
  }
  std::string base;
  std::string name_error;
  // A name from which no base can be made is a usage error, raised before any file is read.
  if (!tarvona::data_set_base_name(options.dataset, base, &name_error)) return usage_error(name_error);
  // Without -o, the page goes to BASE.html in the current directory.
  if (output.empty()) output = base + ".html";
  // Without --date, the date stays empty and the footer names no day.
  if (date) options.date = today();

  return tarvona::run_companion(program, [&] {
    std::error_code error;
    // Checked before the page is built, so a refusal costs no analysis; an error while checking
    // counts as the file not existing.
    if (!force && std::filesystem::exists(output, error))
      return tarvona::companion_error(program, output + " exists; add --force to replace it");
    std::string page;
    // Each of the three errors that building the page can raise becomes the same error exit with
    // its message, and no file is written then.
    try {
      page = tarvona::web_report::report_page(options);
    } catch (const tarvona::web_report::report_error& failure) {
      return tarvona::companion_error(program, failure.message);
    } catch (const tarvona::plot::plot_error& failure) {
      return tarvona::companion_error(program, failure.message);
    } catch (const tarvona::check_error& failure) {
      return tarvona::companion_error(program, failure.what());
    }
    std::string message;
    if (!tarvona::write_whole_file(output, page, &message)) return tarvona::companion_error(program, message);
    // On success, only the page's path goes to standard output.
    std::printf("%s\n", output.c_str());
    return 0;
  });
}
