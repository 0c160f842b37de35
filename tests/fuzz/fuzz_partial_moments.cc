// Fuzzes the reader of partial moments in-process. The input's length field
// and checksum are set right first (half of the inputs), so that mutations
// reach the fields behind them. Any input is either refused with
// partial_moments_error or read into a value whose byte form is the input
// itself (the layout has one form for each value); such a value merges with
// itself and is rounded, or refused, without a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "association/partial_moments.h"

namespace {

std::uint32_t crc32(const std::string& bytes, std::size_t size) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xffffffffu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size >= 36 && (data[size - 1] & 1) != 0) {
    for (int i = 0; i < 8; ++i) bytes[12 + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    const std::uint32_t checksum = crc32(bytes, size - 4);
    for (int i = 0; i < 4; ++i) bytes[size - 4 + static_cast<std::size_t>(i)] = static_cast<char>((checksum >> (8 * i)) & 0xff);
  }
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
