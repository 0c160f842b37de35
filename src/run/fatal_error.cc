/*
 * Builds the exception that ends a run and prints it. fatal_error upper-cases message and detail
 * into one line, run_ended keeps that line whole for the console and a trimmed copy as what(), and
 * print_run_end shows the fatal banner only for fatal exits.
 */
#include "run/fatal_error.h"

#include "run/console.h"

namespace tarvona {

namespace {

// The line without the blank that closes it when the detail is empty.
std::string trimmed(const std::string& line) {
  const std::size_t end = line.find_last_not_of(' ');
  // "SINGULAR " gives "SINGULAR"; a line of blanks only, or an empty one, gives an empty string.
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

}  // namespace

run_ended::run_ended(exit_kind kind, std::string line)
    : std::runtime_error(trimmed(line)), kind(kind), line(std::move(line)) {}

std::string to_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Relies on a to z being contiguous, as in ASCII; bytes outside that range are left alone.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

void fatal_error(std::string_view message, std::string_view detail) {
  // An empty detail leaves a closing blank in the line, which what() drops.
  throw run_ended(run_ended::exit_kind::fatal, to_upper(message) + ' ' + to_upper(detail));
}

void print_run_end(const run_ended& ended) {
  console& out = con();
  if (ended.kind == run_ended::exit_kind::fatal) {
    out.end_line();
    out << "<<**** FATAL ERROR ****>>";
    out.end_line();
  }
  out << ended.line;
  out.end_line();
}

}  // namespace tarvona
