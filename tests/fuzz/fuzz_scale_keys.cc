// Fuzzes the keys file reader of tarvona-scales in-process. An input is a
// line of variable labels, then the keys text. A refusal must be one line
// that names the file and, for a fault of a line, that line's number within
// the text. Accepted scales must keep every rule (a one-word name of at most
// 10 bytes, named once; at least two items, each a known variable listed
// once) and read back the same when written out again as a keys file.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scales/scale_keys.h"
#include "scales/scale_scores.h"
#include "text/token_reader.h"

namespace {

std::vector<std::string> labels_of(std::string_view line) {
  std::vector<std::string> labels;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && tarvona::token_reader::is_space(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !tarvona::token_reader::is_space(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) labels.emplace_back(line.substr(start, i - start));
  }
  return labels;
}

long long line_count(std::string_view text) {
  long long lines = 0;
  for (char c : text) lines += c == '\n';
  return lines + 1;
}

void check_refusal(const std::string& error, std::string_view keys) {
  if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
  if (error.rfind("keys.txt:", 0) != 0) __builtin_trap();
  const std::string_view rest = std::string_view(error).substr(9);
  if (rest.rfind(" no scale", 0) == 0) return;
  long long line = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
    line = line * 10 + (rest[digits++] - '0');
  if (digits == 0 || line < 1 || line > line_count(keys) || rest.substr(digits, 2) != ": ") __builtin_trap();
}

void check_scales(const std::vector<tarvona::scale_key>& scales, const std::vector<std::string>& labels) {
  if (scales.empty()) __builtin_trap();
  std::set<std::string> names;
  // The scores file's labels: unique, each within a row label's 10 bytes.
  std::set<std::string> column_labels;
  for (const std::string& label : tarvona::score_column_labels(scales)) {
    if (label.empty() || label.size() > 10 || !column_labels.insert(label).second) __builtin_trap();
  }
  for (const tarvona::scale_key& scale : scales) {
    if (scale.name.empty()) __builtin_trap();
    for (char c : scale.name)
      if (tarvona::token_reader::is_space(static_cast<unsigned char>(c)) || c == ':' || c == '#')
        __builtin_trap();
    if (!names.insert(scale.name).second) __builtin_trap();
    if (scale.items.size() < 2 || scale.items.size() != scale.reversed.size()) __builtin_trap();
    std::set<int> items;
    for (int item : scale.items) {
      if (item < 0 || static_cast<std::size_t>(item) >= labels.size()) __builtin_trap();
      if (!items.insert(item).second) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvona;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::vector<std::string> labels = labels_of(input.substr(0, line_end));
  const std::string_view keys = input.substr(line_end + 1);
  std::vector<scale_key> scales;
  std::string error;
  if (!parse_scale_keys(keys, "keys.txt", labels, scales, &error)) {
    if (!scales.empty()) __builtin_trap();
    check_refusal(error, keys);
    return 0;
  }
  check_scales(scales, labels);
  // Written out again, the scales read back unchanged. A label may itself
  // begin with '-' or hold '#', and then cannot be written; such inputs stop
  // here.
  std::string again;
  for (const scale_key& scale : scales) {
    again += scale.name + ":";
    for (std::size_t i = 0; i < scale.items.size(); ++i) {
      const std::string& label = labels[static_cast<std::size_t>(scale.items[i])];
      if (label.front() == '-' || label.find('#') != std::string::npos) return 0;
      again += (scale.reversed[i] ? " -" : " ") + label;
    }
    again += "\n";
  }
  std::vector<scale_key> reread;
  if (!parse_scale_keys(again, "again.txt", labels, reread, &error)) __builtin_trap();
  if (reread.size() != scales.size()) __builtin_trap();
  for (std::size_t s = 0; s < scales.size(); ++s) {
    if (reread[s].name != scales[s].name || reread[s].items != scales[s].items ||
        reread[s].reversed != scales[s].reversed)
      __builtin_trap();
  }
  return 0;
}
