/*
 * Ends a companion tool with one line on standard error that names it, and an exit status: 1 for
 * errors, including any std::exception that leaves the body, and 2 for usage errors.
 */
#include "run/companion_exit.h"

#include <exception>
#include <iostream>
#include <string>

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

// Exceptions not derived from std::exception are not caught here.
int run_companion(std::string_view name, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& failure) {
    return companion_error(name, failure.what());
  }
}

}  // namespace tarvona
