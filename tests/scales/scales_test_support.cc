#include "scales/scales_test_support.h"

#include <array>
#include <cstdio>
#include <memory>

namespace tarvona::testing {

run_result run_scales(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

nlohmann::json independent_scales(const std::vector<std::string>& args) {
  std::string command = "/usr/bin/python3 '" + std::string(TARVONA_SOURCE_DIR) + "/tests/scales/independent_scales.py'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  std::array<char, 4096> chunk;
  while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get())) text += chunk.data();
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace tarvona::testing
