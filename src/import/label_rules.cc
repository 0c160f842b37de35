#include "import/label_rules.h"

#include <cstring>

#include "matrix/matrix.h"

namespace tarvona {

namespace {

constexpr std::size_t max_label = matrix::max_label_size;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Bytes that would split a token or hide in the file: whitespace, the other
// control bytes and DEL.
bool is_unfit_byte(unsigned char c) { return c <= 32 || c == 127; }

bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view cut_at_character(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && is_continuation_byte(static_cast<unsigned char>(text[size]))) --size;
  return text.substr(0, size);
}

std::string valid_label(std::string_view name) {
  name = trimmed(name);
  std::string label;
  label.reserve(name.size() + 1);
  if (!name.empty() && static_cast<unsigned char>(name.front()) >= 128) label += '_';
  for (char c : name) label += is_unfit_byte(static_cast<unsigned char>(c)) ? '_' : c;
  if (label.size() <= max_label) return label;
  // Items of a battery differ in their trailing number ("Wellbeing10",
  // "Wellbeing11"): a long name keeps that number whole and loses bytes
  // before it, so the labels stay apart and recognisable.
  const std::size_t digits_start = label.find_last_not_of("0123456789") + 1;
  const std::size_t digits = label.size() - digits_start;
  if (digits > 0 && digits < max_label) {
    return std::string(cut_at_character(std::string_view(label).substr(0, digits_start), max_label - digits)) +
           label.substr(digits_start);
  }
  label.resize(cut_at_character(label, max_label).size());
  return label;
}

namespace {

// The two words mixed by multiplication with odd constants; ids are short
// and alike (R001, R002, ...), so every byte must move the slot.
std::size_t slot_of(std::uint64_t low, std::uint64_t high, std::size_t mask) {
  std::uint64_t h = low * 0x9E3779B97F4A7C15ULL ^ high * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(h ^ (h >> 31)) & mask;
}

}  // namespace

bool unique_labels::insert(const packed& key) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot_of(key.low, key.high, mask);; i = (i + 1) & mask) {
    if (slots_[i] == key) return false;
    if (slots_[i].high == 0) {
      slots_[i] = key;
      ++count_;
      return true;
    }
  }
}

void unique_labels::grow() {
  std::vector<packed> old(slots_.empty() ? 32 : 2 * slots_.size());
  old.swap(slots_);
  std::size_t mask = slots_.size() - 1;
  for (const packed& key : old) {
    if (key.high == 0) continue;
    std::size_t i = slot_of(key.low, key.high, mask);
    while (slots_[i].high != 0) i = (i + 1) & mask;
    slots_[i] = key;
  }
}

unique_labels::packed unique_labels::pack(std::string_view label) {
  packed key;
  char bytes[16] = {};
  label = label.substr(0, max_label);
  std::memcpy(bytes, label.data(), label.size());
  // The length plus one, so that no label, not even an empty one, packs
  // into the empty slot's zero.
  bytes[15] = static_cast<char>(label.size() + 1);
  std::memcpy(&key.low, bytes, 8);
  std::memcpy(&key.high, bytes + 8, 8);
  return key;
}

std::string unique_labels::take(const std::string& label) {
  if (insert(pack(label))) return label;
  unsigned& suffix = next_suffix_.try_emplace(label, 2).first->second;
  while (true) {
    std::string tail = "_" + std::to_string(suffix++);
    std::string candidate(cut_at_character(label, max_label - tail.size()));
    candidate += tail;
    if (insert(pack(candidate))) return candidate;
  }
}

std::string quoted_name(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 32 || byte == 127) {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    } else {
      shown += c;
    }
  }
  shown += '"';
  return shown;
}

std::string shell_word(std::string_view text) {
  bool safe = !text.empty();
  for (char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("_.,/:=+-@%", c) != nullptr;
    if (!plain || c == '\0') safe = false;
  }
  if (safe) return std::string(text);
  bool control = false;
  for (char c : text) control = control || static_cast<unsigned char>(c) < 32 || c == 127;
  if (control) {
    // ANSI-C quoting (bash, zsh, ksh), so that the word stays on one line.
    std::string word = "$'";
    for (char c : text) {
      auto byte = static_cast<unsigned char>(c);
      if (c == '\'' || c == '\\') {
        word += '\\';
        word += c;
      } else if (c == '\n') {
        word += "\\n";
      } else if (c == '\t') {
        word += "\\t";
      } else if (byte < 32 || byte == 127) {
        static const char hex[] = "0123456789ABCDEF";
        word += "\\x";
        word += hex[byte >> 4];
        word += hex[byte & 15];
      } else {
        word += c;
      }
    }
    return word + "'";
  }
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

}  // namespace tarvona
