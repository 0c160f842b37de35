/*
 * Keeps the single run_settings instance, made on first use as a function-local static, and builds
 * result file names from its base_name.
 */
#include "run/run_settings.h"

namespace tarvona {

run_settings& settings() {
  static run_settings the_settings;
  return the_settings;
}

std::string result_file(const char* extension) {
  std::string name = settings().base_name;
  name += '.';
  name += extension;
  return name;
}

}  // namespace tarvona
