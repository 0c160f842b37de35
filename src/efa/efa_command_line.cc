/*
 * Declares tarvona-efa's options with CLI11 and turns them into efa_options. Most options are
 * collected as raw strings so that an option left out stays empty and a bad value can be reported
 * in the program's own words; the callback given to parse_companion_arguments then converts and
 * range-checks each one, throwing CLI::ValidationError with the option and the text given. The
 * order inside the callback matters: --scores is set before --correlations checks it, and
 * --bootstrap before --level and --ci check it. Bootstrap counts and the level are only parsed
 * here; their ranges are left to the analysis.
 */
#include "efa/efa_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "data_set/number_token.h"
#include "companion_cli/companion_arguments.h"
#include "run/data_set_name.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// TARVONA_VERSION is joined to the literal at compile time, so the macro must be a string literal.
constexpr const char* version_text = "tarvona-efa (Tarvona) " TARVONA_VERSION;

constexpr const char* description =
    "Fits a common-factor model to a data set and rotates it, as a reviewer\n"
    "expects it: minimum residual (the default) or maximum likelihood, an\n"
    "oblique rotation (oblimin by default) with the factor correlations, and\n"
    "the fit statistics chi-square, RMSEA with its 90% interval, TLI, BIC and\n"
    "the root mean square residual. Reads DATASET.dat with tarvona's own\n"
    "correlation pass (or a correlation matrix), prints the report and writes\n"
    "DATASET.epa (pattern), .eun, .est, .eph, .ecu, .ere, .esc (scores) and\n"
    "DATASET.efa.json into the output directory.";

constexpr const char* footer =
    "Rotations: varimax quartimax equamax geominT bentlerT (orthogonal),\n"
    "oblimin quartimin geominQ bentlerQ promax (oblique), none.\n"
    "Exit status: 0 when the report was printed, 1 when the input cannot be\n"
    "used or a file cannot be written, 2 on a usage error. See tarvona-efa(1).";

// The whole text must be a number: no digits or anything after the number is refused, and the
// negated range test also refuses NaN. For --gamma, "2" fails because the range is -1000 to 1.
double real_number(const std::string& option, const std::string& text, double low, double high) {
  const std::size_t digits = number_prefix_length(text);
  const double value = to_number(text);
  if (digits == 0 || digits != text.size() || !(value >= low && value <= high))
    throw CLI::ValidationError(option, "not a number from " + std::string(format_general(low, 6).view()) +
                                           " to " + std::string(format_general(high, 6).view()) + ": " +
                                           text);
  return value;
}

std::string rotation_list() {
  std::string list;
  // Names joined with ", ", for example "varimax, oblimin".
  for (const std::string& name : rotation_names()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

int parse_efa_command_line(int argc, const char* const* argv, efa_options& options, std::ostream& out,
                           std::ostream& err) {
  CLI::App app(description, "tarvona-efa");
  app.footer(footer);
  app.get_formatter()->column_width(24);
  app.set_version_flag("--version", version_text, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  // Defaults that must be recognised by value ("minres", "none", "pearson", "pairwise") are
  // preset; the others stay empty when not given.
  std::string factors, method = "minres", scores = "none", observations;
  std::string gamma, epsilon, kappa, iterations, starts, seed, correlation = "pearson", missing = "pairwise";
  std::string bootstrap, level, threads;
  // Two flags so that neither given leaves normalize unset, letting the criterion decide.
  bool normalize = false, no_normalize = false;
  app.add_option("DATASET", options.data_set, "the data set: DATASET.dat")->required()->type_name("");
  app.add_option("-n,--factors", factors, "factors to fit (default: parallel\nanalysis, as tarvona-check)")
      ->type_name("K");
  app.add_option("--method", method, "minres, ml, pa, pc, or with --cor poly\ndwls or uls (default minres)")->type_name("NAME");
  app.add_option("--rotate", options.rotation.criterion, "rotation criterion (default oblimin)")
      ->type_name("NAME");
  app.add_option("--gamma", gamma, "oblimin's gamma (default 0)")->type_name("G");
  app.add_option("--epsilon", epsilon, "geomin's epsilon (default 0.01)")->type_name("E");
  app.add_option("--kappa", kappa, "promax's power (default 4)")->type_name("K");
  app.add_flag("--normalize", normalize, "Kaiser-normalise before rotating");
  app.add_flag("--no-normalize", no_normalize, "do not (default: as the criterion)");
  app.add_option("--max-iterations", iterations, "of the rotation (default 1000)")->type_name("N");
  app.add_option("--starts", starts, "rotation starts, random after the\nfirst (default 1)")->type_name("N");
  app.add_option("--seed", seed, "seed of the random starts (default 1)")->type_name("S");
  app.add_option("--scores", scores, "regression, bartlett, tenberge or\nnone (default none)")
      ->type_name("NAME");
  app.add_option("--cor", correlation, "pearson or poly (polychoric, for\nordinal items; default pearson)")
      ->type_name("KIND");
  app.add_option("--missing", missing,
                 "pairwise, listwise or fiml: how NA answers\nare treated (default pairwise)")
      ->type_name("HOW");
  app.add_option("--correlations", options.correlations_file,
                 "factor this correlation matrix file\ninstead of DATASET.dat")
      ->type_name("FILE");
  app.add_option("--observations", observations, "observations behind --correlations")->type_name("N");
  app.add_option("--bootstrap", bootstrap,
                 "intervals from N bootstrap replicates\n(2 to 100000; rows drawn from --seed)")
      ->type_name("N");
  app.add_option("--level", level, "of the intervals (default 0.95)")->type_name("L");
  app.add_flag("--ci", options.show_intervals, "print each loading with its interval");
  app.add_option("--threads", threads, "threads of the bootstrap (default:\nTARVONA_THREADS, else 2)")
      ->type_name("N");
  app.add_option("--json", options.json_file,
                 "also write the results as JSON to FILE\n(- for standard output)")
      ->type_name("FILE");
  app.add_option("-o,--output-dir", options.output_dir, "where the files go (default .)")->type_name("DIR");
  return parse_companion_arguments(app, argc, argv, version_text, out, err, [&] {
    std::string base;
    std::string name_error;
    // The data set name is checked first, so a bad name is reported before any option's value.
    if (!data_set_base_name(options.data_set, base, &name_error)) throw CLI::ValidationError(name_error);
    // Without --factors, options.factors stays 0 and parallel analysis decides.
    if (!factors.empty()) options.factors = whole_number("--factors", factors, 1, 100000);
    if (!parse_fit_method(method, options.method))
      throw CLI::ValidationError("--method", "not minres, ml, pa, pc, dwls or uls: " + method);
    bool known = false;
    for (const std::string& name : rotation_names()) known = known || name == options.rotation.criterion;
    if (!known)
      throw CLI::ValidationError("--rotate",
                                 "not a rotation (" + rotation_list() + "): " + options.rotation.criterion);
    if (!gamma.empty()) options.rotation.gamma = real_number("--gamma", gamma, -1000.0, 1.0);
    if (!epsilon.empty()) options.rotation.epsilon = real_number("--epsilon", epsilon, 1e-12, 1000.0);
    if (!kappa.empty()) options.rotation.kappa = real_number("--kappa", kappa, 1.0, 1000.0);
    if (normalize && no_normalize)
      throw CLI::ValidationError("--normalize and --no-normalize exclude each other");
    // Sets normalize only when one of the flags was given; having both was refused just above.
    if (normalize || no_normalize) options.rotation.normalize = normalize;
    if (!iterations.empty())
      options.rotation.max_iterations = whole_number("--max-iterations", iterations, 1, 1000000);
    if (!starts.empty()) options.rotation.starts = whole_number("--starts", starts, 1, 100000);
    // The seed may take the full unsigned 64-bit range, 0 included.
    if (!seed.empty()) options.rotation.seed = whole_number<std::uint64_t>("--seed", seed, 0, UINT64_MAX);
    // "none" leaves options.scores empty; any other name must parse as a score method.
    if (scores != "none") {
      score_method chosen = score_method::regression;
      if (!parse_score_method(scores, chosen))
        throw CLI::ValidationError("--scores", "not regression, bartlett, tenberge or none: " + scores);
      options.scores = chosen;
    }
    if (correlation != "pearson" && correlation != "poly")
      throw CLI::ValidationError("--cor", "not pearson or poly: " + correlation);
    options.polychoric = correlation == "poly";
    if (!parse_missing_method(missing, options.missing))
      throw CLI::ValidationError("--missing", "not pairwise, listwise or fiml: " + missing);
    // --cor poly needs the raw items, which a correlation matrix file cannot give.
    if (options.polychoric && !options.correlations_file.empty())
      throw CLI::ValidationError("--cor poly reads the data set; --correlations gives the matrix itself");
    if (options.correlations_file.empty()) {
      if (!observations.empty()) throw CLI::ValidationError("--observations goes with --correlations");
    } else {
      if (observations.empty()) throw CLI::ValidationError("--correlations needs --observations N");
      // At least 2 observations behind a matrix file.
      options.observations = whole_number("--observations", observations, 2, 2000000000);
      // Relies on options.scores having been set above.
      if (options.scores)
        throw CLI::ValidationError(
            "--scores needs the data set's observations, which --correlations has not");
    }
    if (options.output_dir.empty()) throw CLI::ValidationError("--output-dir", "an empty directory name");
    // The counts and the level are checked by the analysis, with the same
    // messages for every face.
    if (!bootstrap.empty()) options.bootstrap = whole_number("--bootstrap", bootstrap, INT_MIN, INT_MAX);
    if (!level.empty()) {
      // Relies on options.bootstrap having been parsed just above; --level without it is refused.
      if (!options.bootstrap) throw CLI::ValidationError("--level goes with --bootstrap");
      const std::size_t digits = number_prefix_length(level);
      // Only the form is checked here; the range of the level is left to the analysis.
      if (digits == 0 || digits != level.size()) throw CLI::ValidationError("--level", "not a number: " + level);
      options.level = to_number(level);
    }
    if (options.show_intervals && !options.bootstrap)
      throw CLI::ValidationError("--ci prints the intervals of a bootstrap: give --bootstrap N");
    // Threads from 1 to 1024; when not given, options.threads keeps its default.
    if (!threads.empty()) options.threads = whole_number("--threads", threads, 1, 1024);
  });
}

}  // namespace tarvona
