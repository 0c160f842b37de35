// tarvona-import: reads a CSV or TSV file and writes it as a data set that
// tarvona reads. The command line is read with CLI11; the work is done by
// import_csv, which the fuzz target calls in-process as well.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "import/csv_import.h"
#include "run/data_set_name.h"
#include "import/import_summary.h"
#include "run/companion_exit.h"

namespace {

using namespace tarvona;

// The name that the usage errors, the error messages and the version line are given.
constexpr const char* program = "tarvona-import";

int usage_error(const std::string& message) { return companion_usage_error(program, message); }

int error_exit(const std::string& message) { return companion_error(program, message); }

// "," ";" "tab" or "\t", or any other single byte that is not a quote or a
// line end.
bool read_delimiter(const std::string& text, char& delimiter) {
  // Both the word tab and the two characters backslash and t stand for the tab byte.
  if (text == "tab" || text == "\\t") {
    delimiter = '\t';
    return true;
  }
  // A quote or a line end as delimiter would clash with CSV quoting and record ends. An empty text
  // never arrives here, since the caller only calls this when a delimiter was given.
  if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n') return false;
  delimiter = text[0];
  return true;
}

// Parses and checks the command line, refuses an existing output file without --force, opens the
// input, and hands everything to import_csv. The summary is printed only once the import
// succeeded, and every early return reports through usage_error or error_exit.
int run(int argc, char** argv) {
  CLI::App app(
      "Reads a CSV or TSV file with a header row and writes it as the data set\n"
      "DATASET: DATASET.dat in the current directory, upper-cased as tarvona\n"
      "names it, ready for 'tarvona DATASET'. A cell that is neither a number\n"
      "nor a missing value stops the import with its line and column. A summary\n"
      "on standard error tells what was read and assumed, the labels changed,\n"
      "the missing values and the file written.",
      program);
  std::string input_name;
  std::string data_set;
  std::string delimiter_text;
  std::string missing_text = "listwise";
  std::vector<std::string> extra_markers;
  import_options options;
  app.add_option("INPUT", input_name, "the CSV or TSV file; - for standard input")->required();
  app.add_option("DATASET", data_set, "the data set to write")->required();
  app.add_option("-d,--delimiter", delimiter_text,
                 ", ; tab or another character (default: the most\n"
                 "frequent of comma, semicolon and tab in the header)")
      ->type_name("C");
  app.add_flag("--decimal-comma", options.decimal_comma,
               "numbers have decimal commas (detected in\nsemicolon files)");
  app.add_option("--id", options.id_column,
                 "the column of the observation labels (default:\n"
                 "the first column if its header is empty or its\n"
                 "first value is not a number; else O1, O2, ...)")
      ->type_name("NAME");
  // The option is kept so that --exclude can declare it exclusive: giving both is a parse error.
  // allow_extra_args(false) makes each occurrence take one comma-separated argument, so INPUT and
  // DATASET after it are not taken as more columns.
  auto* columns = app.add_option("--columns", options.columns, "import only these columns, in this order")
                      ->type_name("A,B,...")
                      ->delimiter(',')
                      ->allow_extra_args(false);
  app.add_option("--exclude", options.exclude, "leave these columns out")
      ->type_name("A,B,...")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->excludes(columns);
  app.add_option("--na", extra_markers,
                 "one more missing-value marker (repeatable); empty\n"
                 "cells, NA, N/A, NaN, . and - always are")
      ->type_name("TEXT")
      ->allow_extra_args(false);
  app.add_option("--missing", missing_text,
                 "an observation with a missing value is dropped\n"
                 "(listwise), gets the variable's mean of the\n"
                 "present values (mean; reads INPUT twice), or\n"
                 "stops the import (refuse), or is written as NA\n"
                 "(keep; the companions read NA as missing)")
      ->type_name("POLICY")
      ->check(CLI::IsMember({"listwise", "mean", "refuse", "keep"}))
      ->capture_default_str();
  app.add_flag("-f,--force", options.replace, "replace an existing DATASET.dat");
  app.set_version_flag("--version", std::string(program) + " (Tarvona) " TARVONA_VERSION);
  app.footer(
      "Exit status: 0 when the data set was written; 1 on an error in the input\n"
      "or a file (nothing is written); 2 on a usage error. See tarvona-import(1).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 signals --help and --version as a ParseError with exit code 0; app.exit prints the
    // text and returns that code. Any other parse error is a usage error.
    if (error.get_exit_code() == 0) return app.exit(error);
    return usage_error(error.what());
  }

  if (!delimiter_text.empty() && !read_delimiter(delimiter_text, options.delimiter)) {
    return usage_error("--delimiter " + delimiter_text + ": give one character, or tab");
  }
  // The IsMember check leaves only the four names, so the last branch is always listwise.
  options.missing = missing_text == "mean"     ? missing_policy::mean
                    : missing_text == "refuse" ? missing_policy::refuse
                    : missing_text == "keep"   ? missing_policy::keep
                                               : missing_policy::listwise;
  for (const std::string& marker : extra_markers) options.missing_markers.push_back(marker);
  const bool from_standard_input = input_name == "-";
  // The mean policy reads the input twice, and standard input cannot be read a second time.
  if (from_standard_input && options.missing == missing_policy::mean) {
    return usage_error("--missing mean reads the input twice, so it needs a file, not standard input");
  }
  std::string base;
  std::string message;
  if (!data_set_base_name(data_set, base, &message)) return usage_error(message);
  const std::string file_name = base + ".dat";
  struct stat status {};
  // stat succeeds for any existing path, a directory included, so any such name is refused without
  // --force.
  if (!options.replace && stat(file_name.c_str(), &status) == 0) {
    return error_exit(file_name + " exists; give --force to replace it");
  }

  // The deleter closes an opened input on every return. Standard input is never put in the
  // pointer, so it is never closed.
  struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, file_closer> opened;
  std::FILE* input = stdin;
  if (!from_standard_input) {
    // Binary mode means the importer sees the line ends as they are in the file, carriage returns
    // included.
    opened.reset(std::fopen(input_name.c_str(), "rb"));
    if (!opened) return error_exit("cannot open " + input_name + ": " + std::strerror(errno));
    input = opened.get();
  }
  // The same shown name goes into the messages from import_csv and into the summary.
  const std::string shown_name = from_standard_input ? "standard input" : input_name;
  import_report report;
  if (!import_csv(input, shown_name, file_name, options, report, &message)) return error_exit(message);
  std::cerr << format_summary(report, options, shown_name, file_name, base) << std::flush;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return tarvona::run_companion(program, [&] { return run(argc, argv); });
}
