/*
 * Rescans the file in 64 KiB blocks, counting tokens and line feeds the way token_reader splits
 * them, and records the line of each wanted ordinal. It stops at the last wanted token, at byte 26
 * or at the end of the file.
 */
#include "data_set/token_lines.h"

#include <cstddef>
#include <cstdio>

#include "text/file_handle.h"
#include "text/token_reader.h"

namespace tarvona {

std::vector<long long> token_lines(const std::string& file_name, const std::vector<long long>& ordinals) {
  std::vector<long long> lines(ordinals.size(), 0);
  file_handle file = open_file(file_name, "rb");
  if (!file || ordinals.empty()) return lines;
  std::vector<char> buffer(64 * 1024);
  std::size_t wanted = 0;
  long long line = 1;
  long long token = -1;
  bool in_token = false;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const unsigned char c = static_cast<unsigned char>(buffer[i]);
      if (c == 26) return lines;
      if (c == '\r') continue;
      if (token_reader::is_space(c)) {
        in_token = false;
        if (c == '\n') ++line;
        continue;
      }
      if (in_token) continue;
      in_token = true;
      ++token;
      while (wanted < ordinals.size() && ordinals[wanted] == token) lines[wanted++] = line;
      if (wanted == ordinals.size()) return lines;
    }
  }
  return lines;
}

}  // namespace tarvona
