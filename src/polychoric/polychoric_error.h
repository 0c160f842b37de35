// Data the polychoric correlations cannot be estimated from: an item that
// is not ordinal. Each companion prints what() after its own name.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvona {

/// What() names the item and says what is wrong with it.
struct polychoric_error : std::runtime_error {
  explicit polychoric_error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvona
