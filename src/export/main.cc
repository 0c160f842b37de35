// tarvona-export: writes a matrix file of a run (or every one of a data set)
// as CSV for other tools. The command line is read with CLI11; the work is
// done by export_matrix_file.
#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "export/matrix_export.h"
#include "text/replaced_file.h"
#include "export/result_files.h"
#include "run/companion_exit.h"
#include "run/fatal_error.h"

namespace {

using namespace tarvona;

constexpr const char* program = "tarvona-export";

int usage_error(const std::string& message) { return companion_usage_error(program, message); }

int error_exit(const std::string& message) { return companion_error(program, message); }

// True for any path that stat can reach, whatever its type.
bool exists(const std::string& name) {
  struct stat status {};
  return stat(name.c_str(), &status) == 0;
}

// A file that is missing under the name typed but present under the name
// tarvona gives it (base upper-cased, extension as typed) gets a hint.
std::string missing_file_message(const std::string& name) {
  // For example, when survey.rsc is missing but SURVEY.rsc exists, the hint names SURVEY.rsc.
  std::string message = "cannot open " + name + ": " + std::strerror(ENOENT);
  std::size_t dot = name.find('.');
  // Only bare names with a dot get the hint. Everything before the first dot is upper-cased, so
  // survey.tar.rsc is checked as SURVEY.tar.rsc.
  if (name.find('/') == std::string::npos && dot != std::string::npos) {
    std::string upper = to_upper(name.substr(0, dot)) + name.substr(dot);
    if (upper != name && exists(upper)) message += " (tarvona names its files in upper case: " + upper + ")";
  }
  return message;
}

// The calls run in order and stop at the first that fails. commit is reached only after the whole
// matrix has been exported, and *error holds the failing step's message.
bool export_to(const std::string& file, char delimiter, const std::string& target, export_counts& counts,
               std::string* error) {
  replaced_file out(target);
  return out.open(error) && export_matrix_file(file, delimiter, out.stream(), counts, error) && out.commit(error);
}

// Exports every matrix file of the data set to its own CSV and stops at the first failure. Files
// already written stay in place.
int export_all(const std::string& argument, const std::string& directory, char delimiter) {
  std::string base;
  std::string message;
  if (!result_base_name(argument, base, &message)) return usage_error(message);
  std::vector<std::string> files = present_result_files(base);
  if (files.empty()) {
    return error_exit("no files of the data set " + base + " in the current directory (" + base + ".dat, " + base +
                      ".cor, ...)");
  }
  // With no directory given, the targets are written to the current directory under the source
  // file names plus the extension.
  std::string folder = directory.empty() ? "" : directory + "/";
  if (!directory.empty()) {
    std::error_code failure;
    // The error_code form reports failure without throwing, and an existing directory is not an
    // error.
    std::filesystem::create_directories(directory, failure);
    if (failure) return error_exit("cannot create " + directory + ": " + failure.message());
  }
  const std::string extension = delimiter == '\t' ? ".tsv" : ".csv";
  for (const std::string& file : files) {
    std::string target = folder + file + extension;
    export_counts counts;
    if (!export_to(file, delimiter, target, counts, &message)) return error_exit(message);
    // The summary goes to standard error, so it never mixes with CSV sent to standard output.
    std::cerr << "Wrote " << target << ": " << counts.rows << (counts.rows == 1 ? " row" : " rows") << " of "
              << counts.columns << (counts.columns == 1 ? " column" : " columns") << ".\n";
  }
  return 0;
}

int run(int argc, char** argv) {
  CLI::App app(
      "Writes a matrix file of a tarvona run (scores, loadings, correlations,\n"
      "means, the membership file, the data set itself) as CSV: a header row of\n"
      "the column labels after an empty first cell, then one row per row label,\n"
      "the values copied as the file stores them. With --all, writes one CSV for\n"
      "each matrix file of the data set FILE names.",
      program);
  std::string file;
  std::string output;
  std::string delimiter_text = ",";
  bool all = false;
  app.add_option("FILE", file, "the matrix file (SURVEY.rsc); with --all, the\ndata set (survey)")->required();
  app.add_option("-o,--output", output,
                 "write to this file (default: standard output);\n"
                 "with --all, into this directory (default: the\n"
                 "current one) as FILE.csv")
      ->type_name("PATH");
  app.add_option("-d,--delimiter", delimiter_text, ", ; tab or another character")
      ->type_name("C")
      ->capture_default_str();
  app.add_flag("--all", all,
               "export every matrix file of the data set present:\n"
               "DATASET.dat, its result files, membership.dat");
  app.set_version_flag("--version", std::string(program) + " (Tarvona) " TARVONA_VERSION);
  app.footer(
      "Exit status: 0 on success; 1 when a file cannot be read or written; 2 on\n"
      "a usage error. See tarvona-export(1).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A zero exit code comes from --help or --version, which app.exit prints. Any other parse
    // error becomes a usage error.
    if (error.get_exit_code() == 0) return app.exit(error);
    return usage_error(error.what());
  }
  // Accepts exactly one character, or the words tab or a literal \t. For example, ";" gives ';'
  // and "ab" gives '\0', which is then rejected.
  char delimiter = delimiter_text.size() == 1 ? delimiter_text[0] : '\0';
  if (delimiter_text == "tab" || delimiter_text == "\\t") delimiter = '\t';
  // A quote, CR or LF would clash with the quoting that append_csv_field uses, so they are refused
  // as delimiters.
  if (delimiter == '\0' || delimiter == '"' || delimiter == '\r' || delimiter == '\n') {
    return usage_error("--delimiter " + delimiter_text + ": give one character, or tab");
  }
  // With --all, FILE names a data set rather than a file, so the existence check below does not
  // apply.
  if (all) return export_all(file, output, delimiter);

  std::string message;
  // Checking before exporting lets a missing file get the upper-case name hint.
  if (!exists(file)) return error_exit(missing_file_message(file));
  export_counts counts;
  if (!output.empty()) {
    if (!export_to(file, delimiter, output, counts, &message)) return error_exit(message);
    return 0;
  }
  // Without -o the CSV goes straight to standard output and no file is created.
  if (!export_matrix_file(file, delimiter, stdout, counts, &message)) return error_exit(message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The work runs inside run_companion, which receives the program name and the exit status of
  // run.
  return tarvona::run_companion(program, [&] { return run(argc, argv); });
}
