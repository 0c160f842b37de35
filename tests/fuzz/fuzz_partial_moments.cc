// Fuzzes the reader of partial moments in-process. Any input is either
// refused with partial_moments_error or read into a value whose byte form is
// the input itself (the layout has one form for each value); such a value
// merges with itself and is rounded, or refused, without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "association/partial_moments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    tarvona::partial_moments value = tarvona::partial_moments::from_bytes(bytes);
    if (value.to_bytes() != bytes) __builtin_trap();
    value.merge(tarvona::partial_moments::from_bytes(bytes));
    if (tarvona::partial_moments::from_bytes(value.to_bytes()).to_bytes() != value.to_bytes()) __builtin_trap();
    if (value.count() > 0) value.finish();
  } catch (const tarvona::partial_moments_error&) {
  }
  return 0;
}
