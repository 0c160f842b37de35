/*
 * Turns the program's argument list into fields of the shared run_settings record, opens the
 * console redirection, and prints the "Analysis Parameters" block. parse_command_line upper-cases
 * each argument in place and routes it by its first character: '>' goes to open_redirection, '-'
 * goes to apply_option, and anything else becomes the data set name. apply_option switches on the
 * option letter, and for -P hands the rest to parse_print_letters, which uses print_flag to find
 * the report flag each letter controls. All of these write the same settings(), so a later
 * argument overrides an earlier one. print_analysis_parameters only reads the finished record, so
 * it belongs after parsing.
 */
#include "driver/command_line.h"

#include <cmath>
#include <cstdlib>

#include "run/console.h"
#include "run/data_set_name.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// The caller's string is replaced, so the vector given to parse_command_line keeps the upper-cased
// text.
void upper_case_in_place(std::string& text) { text = to_upper(text); }

// With no dot, find returns npos and substr keeps the whole text: "OUT.TXT" gives "OUT", and "OUT"
// stays "OUT".
std::string cut_at_first_dot(std::string_view text) { return std::string(text.substr(0, text.find('.'))); }

void open_redirection(const std::string& target) {
  // A second redirection is refused before anything else is looked at, so
  // its target is never created.
  if (con().redirected()) fatal_error("Initialization: could not open", target);
  // The length is checked before the console is asked to open anything.
  if (target.size() > max_name_size) fatal_error("Initialization: redirection target too long", target);
  // A failed open ends the run with the same message as a second redirection.
  if (!con().redirect(target)) fatal_error("Initialization: could not open", target);
}

void apply_option(const std::string& argument) {
  run_settings& run = settings();
  // A lone "-" is ignored; from here on the size is at least 2, so substr(2) is valid and gives an
  // empty view for "-A".
  if (argument.size() < 2) return;
  std::string_view value = std::string_view(argument).substr(2);
  // Only upper-case letters are matched, which works because parse_command_line upper-cased the
  // argument first; an unknown letter falls to default and is ignored.
  switch (argument[1]) {
    case 'A':
      run.auto_classify = true;
      run.q_type = true;
      run.rotate = true;
      run.print_rotated = true;
      run.print_classification = true;
      run.print_means = false;
      run.print_correlations = false;
      // min_loading changes only when a digit follows: "-A0.4" sets 0.4, while a bare "-A" keeps
      // the value already set.
      if (!value.empty() && value[0] >= '0' && value[0] <= '9') run.min_loading = std::fabs(to_number(value));
      // This is recomputed on every -A, number or not, from whatever min_loading holds: 0.4 gives
      // 0.2.
      run.secondary_loading = run.min_loading - 0.2;
      break;
    case 'C':
      run.continuous_report = true;
      break;
    case 'D':
      run.echo_command_line = false;
      break;
    case 'E':
      // Any other first character, or none, leaves prior_estimate unchanged without a message.
      if (!value.empty() && (value[0] == '1' || value[0] == 'C' || value[0] == 'S')) run.prior_estimate = value[0];
      break;
    case 'H':
      run.allow_heywood = true;
      break;
    case 'I':
      // The magnitude is kept, so "-I-5" gives 5.
      run.max_iterations = std::abs(to_integer(value));
      break;
    case 'M':
      run.min_eigenvalue = std::fabs(to_number(value));
      break;
    case 'N': {
      int count = to_integer(value);
      // A count of 0 leaves both settings alone. Any other count stores its magnitude and zeroes
      // the eigenvalue cutoff, so only the count limits the factors: "-N3" gives max_factors 3 and
      // min_eigenvalue 0. A later -M sets the cutoff again.
      if (count != 0) {
        run.max_factors = std::abs(count);
        run.min_eigenvalue = 0.0;
      }
      break;
    }
    case 'O': {
      // The length limit applies to the name after the extension is dropped.
      std::string name = cut_at_first_dot(value);
      if (name.size() > max_name_size) fatal_error("Initialization: membership name too long", name);
      run.membership_name = name;
      break;
    }
    case 'P':
      // The header declares parse_print_letters, so it can be called here ahead of its definition.
      parse_print_letters(value);
      break;
    case 'Q':
      run.q_type = true;
      run.print_means = false;
      run.print_correlations = false;
      break;
    case 'R':
      run.rotate = true;
      run.print_rotated = true;
      break;
    case 'S':
      run.compute_scores = true;
      run.print_weights = true;
      run.rotate = true;
      run.print_rotated = true;
      break;
    case 'T':
      if (!value.empty() && (value[0] == 'P' || value[0] == 'I' || value[0] == 'F')) {
        run.analysis_type = value[0];
      } else {
        fatal_error("Initialization: Unknown analysis type", "");
      }
      break;
    default:
      break;
  }
}

// Returns the address of the settings flag a -P letter controls, or nullptr for a letter that has
// none; parse_print_letters skips those.
bool* print_flag(char letter) {
  run_settings& run = settings();
  switch (letter) {
    case 'B': return &run.group_breaks;
    case 'C': return &run.print_correlations;
    case 'D': return &run.print_raw_data;
    case 'M': return &run.print_means;
    case 'O': return &run.print_sorted;
    case 'P': return &run.print_scree;
    case 'R': return &run.print_rotated;
    case 'S': return &run.print_scores;
    case 'U': return &run.print_unrotated;
    case 'W': return &run.print_weights;
    default: return nullptr;
  }
}

}  // namespace

// A known letter sets its flag on; a '-' right after it turns the flag off instead and is
// consumed. "M-C" clears print_means and sets print_correlations. An unknown letter is skipped,
// and a '-' after it is then read as a letter of its own and skipped as well.
void parse_print_letters(std::string_view letters) {
  for (std::size_t i = 0; i < letters.size(); ++i) {
    bool* flag = print_flag(letters[i]);
    if (!flag) continue;
    if (i + 1 < letters.size() && letters[i + 1] == '-') {
      *flag = false;
      ++i;
    } else {
      *flag = true;
    }
  }
}

void parse_command_line(std::vector<std::string>& arguments) {
  run_settings& run = settings();
  // Index 0 is the program name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string& argument = arguments[i];
    upper_case_in_place(argument);
    // A redirection is written either as ">out" or as "> out"; in the second form the next
    // argument is consumed and never parsed as an option or a data set name.
    if (!argument.empty() && argument[0] == '>') {
      if (argument.size() > 1) {
        open_redirection(argument.substr(1));
      } else {
        // A lone ">" at the end has no target to consume.
        if (i + 1 >= arguments.size()) fatal_error("Initialization: no redirection target", "");
        ++i;
        open_redirection(arguments[i]);
      }
    } else if (argument.empty() || argument[0] != '-') {
      std::string name = data_set_base_name(argument);
      if (name.size() > max_data_set_name_size) fatal_error("Initialization: data set name too long", name);
      // Both start equal, but base_name can be switched later (make_q_data sets it to "qdata"),
      // while data_name keeps the name shown in the report.
      run.base_name = name;
      run.data_name = name;
    } else {
      apply_option(argument);
    }
  }
}

void print_analysis_parameters(std::vector<std::string>& arguments) {
  const run_settings& run = settings();
  console& out = con();
  out.end_line();
  out << "Analysis Parameters  ";
  out.end_line();
  out << "-------------------  ";
  out.end_line();
  // A -D option turns this echo off.
  if (run.echo_command_line) {
    out << "Command Line           ";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      upper_case_in_place(arguments[i]);
      out << arguments[i] << ' ';
    }
    out.end_line();
  }
  if (run.q_type) {
    out << "Q-type factoring       ";
    out.end_line();
  }
  out << "Data File              " << run.data_name;
  out.end_line();
  if (run.q_type) {
    out << "Auto Classification    ";
    if (run.auto_classify) {
      out << "Yes, min loading " << run.min_loading;
      out.end_line();
      out << "Membership output to   " << run.membership_name;
    } else {
      out << "No";
    }
    out.end_line();
  }
  out << "Analysis Type          ";
  // Only the three letters that -T accepts are given names here.
  switch (run.analysis_type) {
    case 'I': out << "Image Covariance"; break;
    case 'P': out << "Principal Components"; break;
    case 'F': out << "Iterated Principal Factors"; break;
  }
  out.end_line();
  // The prior estimate, Heywood setting and iteration limit are printed only for iterated
  // principal factors.
  if (run.analysis_type == 'F') {
    out << "Prior Communality Ests ";
    switch (run.prior_estimate) {
      case '1': out << "One"; break;
      case 'C': out << "Max Correlation"; break;
      case 'S': out << "Squared Multiple Correlation"; break;
    }
    out.end_line();
    out << "Allow Heywood          " << (run.allow_heywood ? "Yes" : "No");
    out.end_line();
  }
  out << "Max # Factors          ";
  // The value -1 is printed as "# of variables" instead of a number.
  if (run.max_factors == -1) {
    out << "# of variables";
  } else {
    out << run.max_factors;
  }
  out.end_line();
  // The precision is set only after min_loading has been printed, so that value uses the console's
  // earlier format.
  out.set_precision(3);
  out << "Min Eigenvalue         " << run.min_eigenvalue;
  out.end_line();
  if (run.analysis_type == 'F') {
    out << "Max Iterations         " << run.max_iterations;
    out.end_line();
  }
  out << "Rotate                 " << (run.rotate ? "Varimax" : "No");
  out.end_line();
  out << "Score                  " << (run.compute_scores ? "Yes" : "No");
  out.end_line();
  out.end_line();
}

}  // namespace tarvona
