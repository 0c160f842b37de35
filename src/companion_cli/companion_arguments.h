// How a companion reads its command line with CLI11: parse, check what the
// parser lets through, and answer --help, --version and usage errors the same
// way in every tool (usage errors end with status 2 and a hint to --help).
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvona {

/// Parses `argv` with `app`, then runs `check`, which throws CLI::ParseError
/// (a CLI::ValidationError) for a value it refuses. Returns 0 after printing
/// the help or `version` on `out`, 2 after printing "NAME: ERROR" and the hint
/// to NAME --help on `err` (NAME is the app's name), and -1 when the run goes on.
int parse_companion_arguments(CLI::App& app, int argc, const char* const* argv, std::string_view version,
                              std::ostream& out, std::ostream& err, const std::function<void()>& check);

/// A whole number in [low, high] from the option's text, or a usage error
/// (CLI::ValidationError) that names the option and the range.
template <typename T>
T whole_number(const std::string& option, const std::string& text, T low, T high) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw CLI::ValidationError(option, "not a whole number from " + std::to_string(low) + " to " +
                                           std::to_string(high) + ": " + text);
  return value;
}

}  // namespace tarvona
