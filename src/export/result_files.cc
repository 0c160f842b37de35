/*
 * Finds the matrix files of a data set in the current directory: the data file, the result files
 * by extension and the membership file.
 */
#include "export/result_files.h"

#include <sys/stat.h>

#include "run/data_set_name.h"

namespace tarvona {

namespace {

bool is_regular_file(const std::string& name) {
  struct stat status {};
  // S_ISREG keeps directories and other non-regular entries out of the list.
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
  if (!data_set_base_name(argument, base, error)) return false;
  // Any case of qdata that came back upper-cased is mapped to the lower-case name of a Q-type run.
  if (base == "QDATA") base = "qdata";
  return true;
}

std::vector<std::string> present_result_files(const std::string& base) {
  std::vector<std::string> files;
  // The data file is listed first, so --all exports it before its results.
  if (is_regular_file(base + ".dat")) files.push_back(base + ".dat");
  for (const std::string& extension : result_extensions()) {
    if (is_regular_file(base + "." + extension)) files.push_back(base + "." + extension);
  }
  if (is_regular_file(membership_file_name)) files.push_back(membership_file_name);
  return files;
}

}  // namespace tarvona
