// The files of a data set that tarvona writes as matrix files: the data set
// itself, every result file named after it, and the membership file of a
// classification. The scree plot file (.plt) is a character grid, not a
// matrix file, and is left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

/// The extensions of the matrix files of a run, in the order a run writes
/// them.
const std::vector<std::string>& result_extensions();

/// The name of the membership file a classification writes by default.
inline constexpr const char* membership_file_name = "membership.dat";

/// The base name of the files of the data set `argument` names, as tarvona
/// names it: upper-cased and cut at its first dot ("survey" is SURVEY), except
/// that "qdata" (in any case) names the files of a Q-type run, which tarvona
/// writes in lower case. False with *error set when no data set can have
/// that name.
bool result_base_name(std::string_view argument, std::string& base, std::string* error);

/// The files of base name `base` present in the current directory:
/// BASE.dat, then BASE.mns, BASE.sig, ... in the order of
/// result_extensions(), then the membership file when present.
std::vector<std::string> present_result_files(const std::string& base);

}  // namespace tarvona
