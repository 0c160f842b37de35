// The command line: arguments into run_settings, the redirection of the
// console, and the "Analysis Parameters" block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

/// Fills run_settings from the arguments (program name first), upper-casing
/// each argument in place; may open the redirect file or end the run.
void parse_command_line(std::vector<std::string>& arguments);

/// Applies the letters after -P to the report flags ("DR", "M-C-").
void parse_print_letters(std::string_view letters);

/// Prints the "Analysis Parameters" block.
void print_analysis_parameters(std::vector<std::string>& arguments);

}  // namespace tarvona
