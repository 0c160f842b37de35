// How a companion tool ends: one line on standard error that names the tool,
// exit status 1 for an error and 2 for a usage error, as GNU tools do. The
// program's libraries end on an error by printing their line to the console
// and throwing run_ended; a companion runs them with the console captured
// and turns that line into its own message, so nothing escapes main.
#pragma once

#include <functional>
#include <string_view>

namespace tarvona {

/// Prints "NAME: MESSAGE" on standard error; returns 1.
int companion_error(std::string_view name, std::string_view message);

/// Prints "NAME: MESSAGE" and the hint to NAME --help on standard error; returns 2.
int companion_usage_error(std::string_view name, std::string_view message);

/// Runs `body` with the console captured and returns its exit status; an
/// error exit of the program's libraries (its last console line) or an
/// escaping exception (its text) ends as companion_error.
int run_companion(std::string_view name, const std::function<int()>& body);

}  // namespace tarvona
