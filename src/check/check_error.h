// The one error of tarvona-check: a data set it cannot read or a file it
// cannot write. main prints the message after "tarvona-check: " and exits 1.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvona {

/// A failure that ends tarvona-check with exit code 1; what() is the message.
struct check_error : std::runtime_error {
  explicit check_error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvona
