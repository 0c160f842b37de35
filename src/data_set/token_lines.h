// Line numbers of tokens. The token reader keeps no line count (the
// correlation pass has no use for one); when a few tokens need to be shown
// with their lines, one more pass over the file finds them.
#pragma once

#include <string>
#include <vector>

namespace tarvona {

/// The line (from 1) on which each token starts, for the tokens numbered
/// `ordinals` (from 0, in increasing order) as token_reader splits the file:
/// carriage returns dropped, byte 26 ending the file, line feeds ending
/// lines. A token the file does not hold gets line 0.
std::vector<long long> token_lines(const std::string& file_name, const std::vector<long long>& ordinals);

}  // namespace tarvona
