#include "export/result_files.h"

#include <sys/stat.h>

#include "run/fatal_error.h"

namespace tarvona {

namespace {

bool is_regular_file(const std::string& name) {
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

const std::vector<std::string>& result_extensions() {
  static const std::vector<std::string> extensions = {"mns", "sig", "cor", "cov", "mod", "ice", "iev",
                                                      "fce", "cev", "uev", "uvs", "uel", "uet", "rev",
                                                      "rvs", "rpt", "rcm", "uwt", "rwt", "usc", "rsc"};
  return extensions;
}

bool result_base_name(std::string_view argument, std::string& base, std::string* error) {
  base = to_upper(argument.substr(0, argument.find('.')));
  if (base == "QDATA") base = "qdata";
  if (base.empty() || base.front() == '-' || base.front() == '>' || base.find('/') != std::string::npos) {
    *error = "\"" + std::string(argument) + "\" names no data set that tarvona reads in the current directory";
    return false;
  }
  return true;
}

std::vector<std::string> present_result_files(const std::string& base) {
  std::vector<std::string> files;
  if (is_regular_file(base + ".dat")) files.push_back(base + ".dat");
  for (const std::string& extension : result_extensions()) {
    if (is_regular_file(base + "." + extension)) files.push_back(base + "." + extension);
  }
  if (is_regular_file(membership_file_name)) files.push_back(membership_file_name);
  return files;
}

}  // namespace tarvona
