// The one error of tarvona-efa: input it cannot use or a file it cannot
// write. main prints the message after "tarvona-efa: " and exits 1.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvona {

/// A failure that ends tarvona-efa with exit code 1; what() is the message.
struct efa_error : std::runtime_error {
  explicit efa_error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvona
