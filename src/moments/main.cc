// tarvona-moments: the exact moments of a data set that lives in shards. Each
// shard's partial moments are written where the shard is (any engine that
// can run a command per shard); merged, they give the means, standard
// deviations and correlation matrix the program computes from the whole data
// set, to the last bit.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "association/partial_moments.h"
#include "companion_cli/companion_arguments.h"
#include "moments/moment_files.h"
#include "moments/shard_moments.h"
#include "run/companion_exit.h"
#include "run/data_set_name.h"

namespace {

using namespace tarvona;

// Names the app in its help and version text and is passed to run_companion.
constexpr const char* program = "tarvona-moments";

const char* const description =
    "Computes the exact moments of a data set that is split into shards.\n"
    "\n"
    "  tarvona-moments SHARD -o FILE\n"
    "      reads SHARD, a data set file (the numbers of observations and\n"
    "      variables, the labels, then each observation's label and values),\n"
    "      and writes its partial moments into FILE: the exact sums of its\n"
    "      values and of their products.\n"
    "  tarvona-moments --merge FILE... -o DATASET\n"
    "      merges partial moments and writes DATASET.mns, DATASET.sig and\n"
    "      DATASET.cor, the same bytes tarvona writes for the whole data set.\n"
    "      With --partial, writes the merged partial moments into the file\n"
    "      DATASET instead, to merge in stages.";

const char* const footer =
    "Merging is exact: the shards may be merged in any order and grouping.\n"
    "Exit status: 0 when the files were written; 1 when a shard or a partial\n"
    "file cannot be read, is damaged, or holds other variables than the first;\n"
    "2 on a usage error. See tarvona-moments(1).";

// After parsing, exactly one of shard and merge is set, and partial is set only with merge.
struct moments_options {
  std::string shard;
  std::vector<std::string> merge;
  std::string output;
  bool partial = false;
};

// Returns the exit code when main should stop here (help, version or a rejected command line) and
// a negative value to go on; the lambda checks option combinations the option table cannot express
// by throwing CLI::ValidationError.
int parse(int argc, char** argv, moments_options& options) {
  CLI::App app(description, program);
  app.footer(footer);
  app.get_formatter()->column_width(22);
  app.set_version_flag("--version", std::string(program) + " (Tarvona) " TARVONA_VERSION,
                       "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.add_option("SHARD", options.shard, "a shard of the data set")->type_name("");
  app.add_option("--merge", options.merge, "partial moments files to merge")->type_name("FILE");
  // Required in every mode: the partial file for a shard, the merged partial file with --partial,
  // or the data set base name otherwise.
  app.add_option("-o,--output", options.output, "the partial moments file, or the data\nset to write")
      ->type_name("NAME")
      ->required();
  app.add_flag("--partial", options.partial, "with --merge: write merged partial\nmoments into the file NAME");
  return parse_companion_arguments(app, argc, argv, std::string(program) + " (Tarvona) " TARVONA_VERSION,
                                   std::cout, std::cerr, [&] {
                                     // Equal emptiness means both were given or neither was, e.g.
                                     // "tarvona-moments a.txt --merge b.part" or no operand at
                                     // all.
                                     if (options.shard.empty() == options.merge.empty())
                                       throw CLI::ValidationError("give either one SHARD or --merge FILE...");
                                     if (options.partial && options.merge.empty())
                                       throw CLI::ValidationError("--partial goes with --merge");
                                     // The output name is checked while parsing so that a bad data
                                     // set name is a usage error before any file is read; run()
                                     // derives the base again.
                                     if (!options.merge.empty() && !options.partial) {
                                       std::string base;
                                       std::string error;
                                       if (!data_set_base_name(options.output, base, &error))
                                         throw CLI::ValidationError(error);
                                     }
                                   });
}

// For 1 observation of 3 variables this gives "1 observation of 3 variables".
std::string observations_of(const partial_moments& moments) {
  return std::to_string(moments.count()) + (moments.count() == 1 ? " observation" : " observations") + " of " +
         std::to_string(moments.variables()) + (moments.variables() == 1 ? " variable" : " variables");
}

// Dispatches on the mode parse() left: one shard to a partial file, a merge to a partial file, or
// a merge to the three moment files; each reports what it wrote on standard error.
int run(const moments_options& options) {
  if (!options.shard.empty()) {
    const partial_moments moments = read_shard(options.shard);
    write_partial_file(moments, options.output);
    std::cerr << "Wrote " << options.output << ": the partial moments of " << observations_of(moments) << ".\n";
    return 0;
  }
  const partial_moments merged = merge_partial_files(options.merge);
  // Counts the input files named on the command line, e.g. "2 files".
  const std::string shards = std::to_string(options.merge.size()) + (options.merge.size() == 1 ? " file" : " files");
  if (options.partial) {
    write_partial_file(merged, options.output);
    std::cerr << "Wrote " << options.output << ": the partial moments of " << observations_of(merged) << " from "
              << shards << ".\n";
    return 0;
  }
  // The one-argument form is used here because parse() already checked this name with the
  // reporting form.
  const std::string base = data_set_base_name(options.output);
  write_moment_files(merged, base);
  std::cerr << "Wrote " << base << ".cor, " << base << ".mns and " << base << ".sig: " << observations_of(merged)
            << " from " << shards << ".\n";
  return 0;
}

}  // namespace

// Arguments are parsed outside run_companion, so usage errors return their code directly and only
// the work itself goes through run_companion.
int main(int argc, char** argv) {
  moments_options options;
  if (const int code = parse(argc, argv, options); code >= 0) return code;
  return run_companion(program, [&] { return run(options); });
}
