// The one error of tarvona-scales: a data set, keys file or pattern it cannot
// use, or a file it cannot write. main prints the message after
// "tarvona-scales: " and exits 1.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvona {

/// A failure that ends tarvona-scales with exit code 1; what() is the message.
struct scales_error : std::runtime_error {
  explicit scales_error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvona
