// The error of reading a data set: a file that cannot be read or values
// that cannot be analysed. what() is the message the companions print after
// their name and the Python package raises.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvona {

/// A data set that cannot be read or analysed; what() is the message.
struct data_error : std::runtime_error {
  explicit data_error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvona
