// The rules a label of a matrix file must meet, applied to the names and ids
// of a CSV file: no whitespace (the file separates tokens by it), at most 10
// bytes, a first byte below 128 (bit 7 of a row label's first byte marks a
// group break in a sorted pattern), and one label per name within a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvona {

/// The first `size` bytes of `text` or fewer: never half of a UTF-8 character.
std::string_view cut_at_character(std::string_view text, std::size_t size);

/// The label a name becomes: surrounding blanks dropped, blanks and control
/// bytes turned into '_', a first byte of 128 or more put behind '_', cut to
/// 10 bytes at a character boundary, a trailing number kept whole. An empty
/// name stays empty (the caller chooses a label for it).
/// valid_label("How I sleep") is "How_I_slee", valid_label("Wellbeing10")
/// is "Wellbein10".
std::string valid_label(std::string_view name);

/// `label` if no earlier label took it, else the first of label_2, label_3, ...
/// that is free, the label cut so that the whole fits in 10 bytes. First come,
/// first served: a label is never renamed for one that comes after it.
class unique_labels {
 public:
  /// The label to use for `label`, now taken.
  std::string take(const std::string& label);
  /// How many labels are taken.
  std::size_t size() const { return count_; }

 private:
  // A label of at most 10 bytes packed into two words (bytes 0-7, then bytes
  // 8-9 and the length), kept in an open-addressing table at most half full:
  // 32 to 64 bytes a label, where a set of strings takes some 80.
  struct packed {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const packed&) const = default;
  };
  static packed pack(std::string_view label);
  /// Inserts the key; false when it was there already.
  bool insert(const packed& key);
  void grow();

  std::vector<packed> slots_;  // an empty slot is all zeros; no label packs to it
  std::size_t count_ = 0;
  // The next suffix to try for a label that was taken, so that a thousand
  // copies of one id cost a thousand steps, not a million.
  std::unordered_map<std::string, unsigned> next_suffix_;
};

/// A name as the summary and messages show it: in double quotes, with
/// quotes, backslashes and control bytes escaped (\" \\ \n \t \xNN).
std::string quoted_name(std::string_view name);

/// An argument as a shell reads it back, on one line: left alone when it
/// holds only safe characters, else in single quotes, or in $'...' with
/// escapes when it holds control bytes.
std::string shell_word(std::string_view text);

}  // namespace tarvona
