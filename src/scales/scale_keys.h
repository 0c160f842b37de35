// Which items form which scale, as a keys file gives them: one scale a line,
// "Name: item item -item ...", a '-' reversing the item after it and '#'
// starting a comment. Every refusal names the file and the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

/// One scale: its items (indices into the data set's variables) in the
/// order given, and which of them are reversed.
struct scale_key {
  std::string name;
  std::vector<int> items;
  std::vector<bool> reversed;
};

/// Reads the scales of `text` (the contents of the file `source`) against
/// the data set's variable labels. False with *error set to
/// "SOURCE:LINE: what is wrong" on the first fault: a line without a name
/// and ':', a name that is not one word (of any length), a name given
/// twice, a scale without items or with one, an unknown item, an item listed
/// twice in a scale, or a file without any scale.
bool parse_scale_keys(std::string_view text, std::string_view source, const std::vector<std::string>& labels,
                      std::vector<scale_key>& scales, std::string* error);

}  // namespace tarvona
