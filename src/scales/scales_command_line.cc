/*
 * Turns the tarvona-scales arguments into a scales_options. The CLI11 options write the data set,
 * the keys file, --scores, --json and the output directory straight into `options`. Every numeric
 * or enumerated option is read into a local string first, and the callback handed to
 * parse_companion_arguments checks and converts it, throwing CLI::ValidationError for a bad value.
 * An option left out stays an empty string, so the default already in `options` is kept.
 */
#include "scales/scales_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>
#include <ostream>
#include <string>

#include "companion_cli/companion_arguments.h"
#include "data_set/number_token.h"
#include "run/data_set_name.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Adjacent string literals are joined at compile time, so TARVONA_VERSION must expand to a string
// literal.
constexpr const char* version_text = "tarvona-scales (Tarvona) " TARVONA_VERSION;

constexpr const char* description =
    "How reliable are the scales of a questionnaire? Reads DATASET.dat\n"
    "(upper-cased, as tarvona names it) and the scales of --keys FILE, or of\n"
    "a factor pattern (--from), and prints for each scale Cronbach's alpha\n"
    "(raw and standardised, Feldt's 95% interval), Guttman's lambda6,\n"
    "McDonald's omega total, the average and median inter-item r, the\n"
    "signal/noise ratio, the scale score's mean and sd, and for each item\n"
    "r.drop, r.cor and alpha if dropped, as R's psych computes them; then\n"
    "omega hierarchical of the whole item set (Schmid-Leiman). Writes\n"
    "BASE.scales.json, and with --scores the scale scores BASE.ssc.";

constexpr const char* footer =
    "A keys file has one scale a line, 'Name: item item -item ...'; a '-'\n"
    "reverses the item (max + min - x) and '#' starts a comment. Exit\n"
    "status: 0 when the report was printed, 1 when a file cannot be read or\n"
    "written, 2 on a usage error. See tarvona-scales(1).";

// A number from the option's whole text, or a usage error.
double number_option(const std::string& option, const std::string& text, const std::string& expected) {
  // std::from_chars takes no leading blank or '+', so " 0.3" and "+0.3" are refused. Parsed
  // infinities and NaNs fail the isfinite test, and a value too large for a double, such as
  // "1e999", sets an error code.
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: for "0.3x" the parse stops at 'x', end is not the text's end,
  // and the message reads "not a number from 0 to 1: 0.3x".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw CLI::ValidationError(option, "not " + expected + ": " + text);
  return value;
}

}  // namespace

int parse_scales_command_line(int argc, const char* const* argv, scales_options& options, std::ostream& out,
                              std::ostream& err) {
  CLI::App app(description, "tarvona-scales");
  app.footer(footer);
  app.get_formatter()->column_width(24);
  app.set_version_flag("--version", version_text, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  // Empty means not given; `correlation` and `missing` start at their defaults, so they are
  // checked on every run.
  std::string from;
  std::string correlation = "pearson", missing = "pairwise";
  std::string min_loading;
  std::string range;
  std::string omega;
  std::string bootstrap, level, seed, threads;
  // The empty type name keeps a placeholder out of the help's DATASET line.
  app.add_option("DATASET", options.data_set, "the data set: DATASET.dat")->required()->type_name("");
  auto* keys = app.add_option("-k,--keys", options.keys_file, "the scales: one a line, Name: item -item ...")
                   ->type_name("FILE");
  // Passing both --from and --keys is rejected by the parser itself, before the callback runs.
  auto* from_option =
      app.add_option("--from", from,
                     "the scales of a factor pattern: efa\n(BASE.epa) or run (BASE.rev, else .uev)")
          ->type_name("efa|run")
          ->excludes(keys);
  // needs() makes --min-loading without --from a usage error, since keys files have no loadings.
  app.add_option("--min-loading", min_loading,
                 "smallest |loading| that puts an item\non a scale (default 0.30)")
      ->type_name("X")
      ->needs(from_option);
  app.add_option("--reverse-range", range,
                 "reverse items as MAX + MIN - x\n(default: each item's observed range)")
      ->type_name("MIN,MAX");
  app.add_option("--omega", omega, "group factors of omega hierarchical\n(default: the number of scales)")
      ->type_name("K");
  app.add_flag("--scores", options.scores, "write the scale scores to BASE.ssc");
  app.add_option("--cor", correlation,
                 "pearson or poly (ordinal alpha and omega from\nthe polychoric correlations; default pearson)")
      ->type_name("KIND");
  app.add_option("--missing", missing,
                 "pairwise, listwise or fiml: how NA answers\nare treated (default pairwise)")
      ->type_name("HOW");
  app.add_option("--bootstrap", bootstrap, "intervals of alpha and omega from N\nbootstrap replicates (2 to 100000)")
      ->type_name("N");
  app.add_option("--level", level, "of the intervals (default 0.95)")->type_name("L");
  app.add_option("--seed", seed, "seed of the bootstrap's draws (default 1)")->type_name("S");
  app.add_option("--threads", threads, "threads of the bootstrap (default:\nTARVONA_THREADS, else 2)")
      ->type_name("N");
  app.add_option("--json", options.json_file,
                 "write the JSON document to FILE too\n(-: instead of the report)")
      ->type_name("FILE");
  app.add_option("-o,--output-dir", options.output_dir,
                 "where BASE.ssc and BASE.scales.json go\n(default: .)")
      ->type_name("DIR");
  // The checks run in this order, so with several bad options the first failing one below is the
  // one reported.
  return parse_companion_arguments(app, argc, argv, version_text, out, err, [&] {
    std::string base;
    std::string name_error;
    // Only the check matters here; the base name itself is worked out again by the analysis.
    if (!data_set_base_name(options.data_set, base, &name_error)) throw CLI::ValidationError(name_error);
    if (correlation != "pearson" && correlation != "poly")
      throw CLI::ValidationError("--cor", "not pearson or poly: " + correlation);
    options.polychoric = correlation == "poly";
    if (!parse_missing_method(missing, options.missing))
      throw CLI::ValidationError("--missing", "not pairwise, listwise or fiml: " + missing);
    // Together with excludes() above, a run gets its scales from exactly one of the two sources.
    if (options.keys_file.empty() && from.empty())
      throw CLI::ValidationError("give the scales with --keys FILE or --from efa|run");
    if (!from.empty()) {
      if (from == "efa")
        options.source = item_source::efa;
      else if (from == "run")
        options.source = item_source::run;
      else
        throw CLI::ValidationError("--from", "not efa or run: " + from);
    }
    // Parsed first, then bounded: "1.5" is a number but fails the 0 to 1 range with the same
    // message form.
    if (!min_loading.empty()) {
      options.min_loading = number_option("--min-loading", min_loading, "a number from 0 to 1");
      if (options.min_loading < 0.0 || options.min_loading > 1.0)
        throw CLI::ValidationError("--min-loading", "not a number from 0 to 1: " + min_loading);
    }
    if (!range.empty()) {
      // The split is at the first comma: "1,5" gives minimum 1 and maximum 5, while "1,2,3" leaves
      // "2,3" for the maximum, which number_option refuses because its parse stops at the second
      // comma.
      const std::size_t comma = range.find(',');
      if (comma == std::string::npos) throw CLI::ValidationError("--reverse-range", "not MIN,MAX: " + range);
      // nominal tells the analysis to reverse with these bounds rather than each item's observed
      // range.
      options.range.nominal = true;
      options.range.minimum = number_option("--reverse-range", range.substr(0, comma), "MIN,MAX");
      options.range.maximum = number_option("--reverse-range", range.substr(comma + 1), "MIN,MAX");
      // Written as a negated less-than so equal bounds are refused too: "3,3" and "5,1" both fail.
      if (!(options.range.minimum < options.range.maximum))
        throw CLI::ValidationError("--reverse-range", "MIN is not below MAX: " + range);
    }
    if (!omega.empty()) {
      int value = 0;
      // An int parse that must use the whole text, so "3.5" stops at '.' and is refused, as are 0
      // and anything above 1000.
      const auto [end, error] = std::from_chars(omega.data(), omega.data() + omega.size(), value);
      if (error != std::errc() || end != omega.data() + omega.size() || value < 1 || value > 1000)
        throw CLI::ValidationError("--omega", "not a whole number from 1 to 1000: " + omega);
      options.omega_factors = value;
    }
    // The count and the level are checked by the analysis, with the same
    // messages for every face.
    if (!bootstrap.empty()) options.bootstrap = whole_number("--bootstrap", bootstrap, INT_MIN, INT_MAX);
    // When both are given without --bootstrap, the message names --level, because the choice tests
    // level first.
    if (!level.empty() || !seed.empty()) {
      if (!options.bootstrap)
        throw CLI::ValidationError(std::string(level.empty() ? "--seed" : "--level") + " goes with --bootstrap");
    }
    if (!level.empty()) {
      // The whole text must be a single number as number_prefix_length measures it: "0.9x" gives a
      // prefix shorter than the text and is refused.
      const std::size_t digits = number_prefix_length(level);
      if (digits == 0 || digits != level.size()) throw CLI::ValidationError("--level", "not a number: " + level);
      options.level = to_number(level);
    }
    // Any 64-bit value is a seed, 0 included.
    if (!seed.empty()) options.seed = whole_number<std::uint64_t>("--seed", seed, 0, UINT64_MAX);
    // Bounded to 1..1024 here; when absent, options.threads keeps the value it had.
    if (!threads.empty()) options.threads = whole_number("--threads", threads, 1, 1024);
  });
}

}  // namespace tarvona
