#include "run/companion_exit.h"

#include <exception>
#include <iostream>
#include <string>

#include "run/console.h"
#include "run/fatal_error.h"

namespace tarvona {

int companion_error(std::string_view name, std::string_view message) {
  std::cerr << name << ": " << message << "\n" << std::flush;
  return 1;
}

int companion_usage_error(std::string_view name, std::string_view message) {
  std::cerr << name << ": " << message << "\n"
            << "Try '" << name << " --help' for more information.\n"
            << std::flush;
  return 2;
}

int run_companion(std::string_view name, const std::function<int()>& body) {
  std::string console_text;
  con().capture(&console_text);
  try {
    return body();
  } catch (const run_ended&) {
    // The error exits end their line with a blank when the detail is empty.
    const std::size_t end = console_text.find_last_not_of("\n ");
    if (end == std::string::npos) return companion_error(name, "the matrix engine stopped");
    const std::size_t line_end = console_text.rfind('\n', end);
    const std::size_t start = line_end == std::string::npos ? 0 : line_end + 1;
    return companion_error(name, std::string_view(console_text).substr(start, end + 1 - start));
  } catch (const std::exception& failure) {
    return companion_error(name, failure.what());
  }
}

}  // namespace tarvona
