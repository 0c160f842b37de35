// How a companion tool ends: one line on standard error that names the tool,
// exit status 1 for an error and 2 for a usage error, as GNU tools do. The
// libraries below a companion print nothing: every error is an exception
// whose what() is the message (the program's own error exits included), so
// nothing escapes main.
#pragma once

#include <functional>
#include <string_view>

namespace tarvona {

/// Prints "NAME: MESSAGE" on standard error; returns 1.
int companion_error(std::string_view name, std::string_view message);

/// Prints "NAME: MESSAGE" and the hint to NAME --help on standard error; returns 2.
int companion_usage_error(std::string_view name, std::string_view message);

/// Runs `body` and returns its exit status; an escaping exception ends as
/// companion_error with its what().
int run_companion(std::string_view name, const std::function<int()>& body);

}  // namespace tarvona
