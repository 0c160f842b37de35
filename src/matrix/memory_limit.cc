#include "matrix/memory_limit.h"

#include <string>

namespace tarvona {

namespace {
std::size_t limit_bytes = std::size_t{8} << 30;
}

std::size_t matrix_memory_limit() { return limit_bytes; }

void set_matrix_memory_limit(std::size_t bytes) { limit_bytes = bytes; }

bool fits_memory_limit(long long rows, long long cols) {
  if (rows < 0 || cols < 0) return false;
  // Computed in long double so that no product of two 32-bit counts overflows.
  long double bytes = static_cast<long double>(rows) * static_cast<long double>(cols) * sizeof(double) +
                      static_cast<long double>(rows + cols) * sizeof(std::string);
  return bytes <= static_cast<long double>(limit_bytes);
}

}  // namespace tarvona
