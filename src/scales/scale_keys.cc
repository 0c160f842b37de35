/*
 * Reads a keys text one line at a time and turns each non-blank line into a scale_key, resolving
 * every item word against the data set's labels. The trimmed and words helpers cut lines and names
 * at token_reader's whitespace. The refuse lambda builds "SOURCE:LINE: message" from the current
 * line counter and empties `scales`, so a false return never leaves a partial list behind.
 */
#include "scales/scale_keys.h"

#include <algorithm>
#include <unordered_map>

#include "text/token_reader.h"

namespace tarvona {

namespace {

// Strips leading and then trailing whitespace; text that is all whitespace gives an empty view,
// because end stops at start.
std::string_view trimmed(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && token_reader::is_space(static_cast<unsigned char>(text[start]))) ++start;
  std::size_t end = text.size();
  while (end > start && token_reader::is_space(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(start, end - start);
}

// The words of `text`, split at whitespace.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && token_reader::is_space(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !token_reader::is_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

bool parse_scale_keys(std::string_view text, std::string_view source, const std::vector<std::string>& labels,
                      std::vector<scale_key>& scales, std::string* error) {
  scales.clear();
  std::unordered_map<std::string_view, int> label_index;
  // Walks the labels backwards so that, where two variables share a label, the lowest index is
  // written last and wins.
  for (std::size_t j = labels.size(); j-- > 0;) label_index[labels[j]] = static_cast<int>(j);
  // Keeps the line each name was first seen on, so a repeated name's message can point back to it.
  std::unordered_map<std::string, long long> name_line;
  long long line_number = 0;
  std::size_t position = 0;
  auto refuse = [&](const std::string& message) {
    *error = std::string(source) + ":" + std::to_string(line_number) + ": " + message;
    scales.clear();
    return false;
  };
  while (position < text.size()) {
    ++line_number;
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(position, end - position);
    // On a last line without a newline this steps past text.size(), which ends the loop; a final
    // '\n' likewise ends it without an extra empty line.
    position = end + 1;
    // The comment is cut before the colon is searched for, so a '#' inside a name also starts a
    // comment and can leave the line without a ':'.
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return refuse("no ':' after a scale's name (a line reads NAME: ITEM ITEM -ITEM ...)");
    const std::string_view name = trimmed(line.substr(0, colon));
    if (name.empty()) return refuse("no scale name before ':'");
    const std::string name_text(name);
    // The name is already trimmed, so any inner whitespace makes it split into more than one word.
    if (words(name).size() != 1) return refuse("scale name '" + name_text + "' is more than one word");
    if (const auto earlier = name_line.find(name_text); earlier != name_line.end())
      return refuse("scale " + name_text + " is named again (first on line " +
                    std::to_string(earlier->second) + ")");
    name_line.emplace(name_text, line_number);
    scale_key scale;
    scale.name = name_text;
    for (std::string_view word : words(line.substr(colon + 1))) {
      // Every word from words() is non-empty, so front() is always valid.
      const bool reversed = word.front() == '-';
      const std::string_view item = reversed ? word.substr(1) : word;
      if (item.empty()) return refuse("a '-' without an item in scale " + name_text);
      const auto found = label_index.find(item);
      if (found == label_index.end())
        return refuse("unknown item " + std::string(item) + " in scale " + name_text);
      // The check compares variable indices and ignores the sign, so "a -a" is refused as a
      // repeated item.
      if (std::find(scale.items.begin(), scale.items.end(), found->second) != scale.items.end())
        return refuse("item " + std::string(item) + " is listed twice in scale " + name_text);
      scale.items.push_back(found->second);
      scale.reversed.push_back(reversed);
    }
    if (scale.items.empty()) return refuse("scale " + name_text + " has no items");
    if (scale.items.size() == 1)
      return refuse("scale " + name_text + " has one item; a scale needs at least two");
    scales.push_back(std::move(scale));
  }
  // Reached when every line was blank or only a comment; this message has no line number.
  if (scales.empty()) {
    *error = std::string(source) + ": no scale (each line reads NAME: ITEM ITEM -ITEM ...)";
    return false;
  }
  return true;
}

}  // namespace tarvona
