/*
 * Builds scale scores in two phases. In the first, add() writes one fixed-size binary record per
 * observation to an unnamed temporary file, holding the label and each scale's signed item sum. In
 * the second, values() or write() rewinds that file, adds each scale's reversal shift (known only
 * once the pass has ended) and divides by the item count. score_writer buffers the text output and
 * turns every failed write or close into a scales_error. score_column_labels gives each scale a
 * label short enough for the matrix file that no other column repeats.
 */
#include "scales/scale_scores.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "matrix/matrix.h"
#include "scales/scales_error.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Lines gathered and written in blocks; every write and the close checked.
class score_writer {
 public:
  // open_file's failure leaves file_ empty; fail() then reports the name together with errno's
  // text.
  explicit score_writer(const std::string& file_name)
      : file_name_(file_name), file_(open_file(file_name, "wb")) {
    if (!file_) fail();
  }
  void add(std::string_view text) {
    buffer_ += text;
    buffer_ += ' ';
  }
  void end_line() {
    buffer_ += "\r\n";
    // Writes are batched once the buffer reaches 64 KiB; close() writes whatever remains.
    if (buffer_.size() >= 64 * 1024) flush();
  }
  void close() {
    flush();
    // release() hands the stream to fclose, so file_handle does not close it a second time, and a
    // failing close is still reported.
    if (std::fclose(file_.release()) != 0) fail();
  }

 private:
  [[noreturn]] void fail() { throw scales_error("cannot write " + file_name_ + ": " + std::strerror(errno)); }
  void flush() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) fail();
    buffer_.clear();
  }

  std::string file_name_;
  file_handle file_;
  std::string buffer_;
};

// A record of the temporary file: the label's length, the label (cut to a
// row label's length) and one signed sum per scale.
constexpr std::size_t label_bytes = matrix::max_label_size;

[[noreturn]] void temporary_failure() {
  throw scales_error(std::string("cannot keep the scores in a temporary file: ") + std::strerror(errno));
}

// The first `bytes` bytes of `name`, fewer where that would split a UTF-8
// character. A character is at most four bytes and begins with a lead byte;
// where the bytes before the cut are not such a character (the name is not
// UTF-8), the cut stays where it is, so a label is never empty.
std::string cut(const std::string& name, std::size_t bytes) {
  // Continuation bytes of UTF-8 have the bit pattern 10xxxxxx.
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80; };
  if (bytes >= name.size()) return name;
  std::size_t start = bytes;
  while (start > 0 && bytes - start < 3 && continuation(start)) --start;
  // Cuts before a lead byte (0xC0 or above); otherwise, including when start has reached 0, the
  // plain cut is kept.
  if (start > 0 && static_cast<unsigned char>(name[start]) >= 0xC0) return name.substr(0, start);
  return name.substr(0, bytes);
}

}  // namespace

// For example, a name of 11 bytes that is taken as "abcdefghij" becomes "abcdefgh~1" (8 bytes plus
// the suffix); at ten tries, "~10" leaves room for only 7 bytes of the name.
std::vector<std::string> score_column_labels(const std::vector<scale_key>& scales) {
  std::vector<std::string> labels;
  const auto taken = [&](const std::string& label) {
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) return true;
    // A name that fits keeps it, so a shortened label never takes it.
    return std::any_of(scales.begin(), scales.end(),
                       [&](const scale_key& scale) { return scale.name.size() <= label_bytes && scale.name == label; });
  };
  for (const scale_key& scale : scales) {
    if (scale.name.size() <= label_bytes) {
      labels.push_back(scale.name);
      continue;
    }
    // Names that fit have already been pushed unchanged, so only longer names reach the suffix
    // search.
    std::string label = cut(scale.name, label_bytes);
    for (int number = 1; taken(label); ++number) {
      const std::string suffix = "~" + std::to_string(number);
      label = cut(scale.name, label_bytes - suffix.size()) + suffix;
    }
    labels.push_back(label);
  }
  return labels;
}

scale_scores::scale_scores(const std::vector<scale_key>& scales, const std::vector<int>& items)
    : scales_(scales), terms_(scales.size()), pending_(std::tmpfile()) {
  if (!pending_) temporary_failure();
  for (std::size_t s = 0; s < scales.size(); ++s)
    for (std::size_t i = 0; i < scales[s].items.size(); ++i) {
      const auto at = std::lower_bound(items.begin(), items.end(), scales[s].items[i]);
      terms_[s].push_back({static_cast<std::size_t>(at - items.begin()), scales[s].reversed[i]});
    }
  // Record layout: one length byte, label_bytes bytes of label, and one double per scale.
  record_.resize(1 + label_bytes + scales.size() * sizeof(double));
}

void scale_scores::add(std::string_view label, const double* values) {
  // Bytes of the label slot past the length are left over from the previous record; readers use
  // only `length` bytes.
  label = label.substr(0, label_bytes);
  record_[0] = static_cast<char>(label.size());
  std::memcpy(record_.data() + 1, label.data(), label.size());
  char* sums = record_.data() + 1 + label_bytes;
  for (std::size_t s = 0; s < terms_.size(); ++s) {
    double sum = 0.0;
    // A reversed item enters as -x; the high + low of its reflection is added later by shifts(),
    // since high + low - x summed is the shift plus -x.
    for (const term& t : terms_[s]) sum += t.reversed ? -values[t.position] : values[t.position];
    std::memcpy(sums + s * sizeof(double), &sum, sizeof sum);
  }
  if (std::fwrite(record_.data(), 1, record_.size(), pending_.get()) != record_.size()) temporary_failure();
  ++observations_;
}

// The shift depends only on the range, so it is the same for every observation of a scale.
std::vector<double> scale_scores::shifts(const item_moments& moments, const reverse_range& range) const {
  // Each reversed item adds the high + low it is reflected in.
  std::vector<double> shift(scales_.size(), 0.0);
  for (std::size_t s = 0; s < scales_.size(); ++s)
    for (const term& t : terms_[s]) {
      if (!t.reversed) continue;
      double low = 0.0, high = 0.0;
      reversal_bounds(moments, static_cast<int>(t.position), range, low, high);
      shift[s] += high + low;
    }
  return shift;
}

void scale_scores::next_record() {
  if (std::fread(record_.data(), 1, record_.size(), pending_.get()) != record_.size()) temporary_failure();
}

std::vector<double> scale_scores::values(const item_moments& moments, const reverse_range& range) {
  const std::vector<double> shift = shifts(moments, range);
  // Flushes the buffered records and seeks to the first one, so reading starts at the beginning
  // whichever of values() or write() runs.
  if (std::fflush(pending_.get()) != 0 || std::fseek(pending_.get(), 0, SEEK_SET) != 0) temporary_failure();
  std::vector<double> scores;
  scores.reserve(static_cast<std::size_t>(observations_) * scales_.size());
  for (long long n = 0; n < observations_; ++n) {
    next_record();
    const char* sums = record_.data() + 1 + label_bytes;
    for (std::size_t s = 0; s < scales_.size(); ++s) {
      double sum = 0.0;
      std::memcpy(&sum, sums + s * sizeof(double), sizeof sum);
      // For example, an item at 4 plus an item at 2 reversed within 1..5 gives a sum of 4 - 2 = 2
      // and a shift of 6, so the score is (2 + 6) / 2 = 4, which equals (4 + (6 - 2)) / 2.
      scores.push_back((sum + shift[s]) / static_cast<double>(terms_[s].size()));
    }
  }
  return scores;
}

void scale_scores::write(const item_moments& moments, const reverse_range& range,
                         const std::string& file_name) {
  const std::vector<double> shift = shifts(moments, range);
  if (std::fflush(pending_.get()) != 0 || std::fseek(pending_.get(), 0, SEEK_SET) != 0) temporary_failure();
  score_writer out(file_name);
  // The first line gives the row and column counts, the second the column labels, and then each
  // row begins with its label.
  out.add(format_integer(observations_).view());
  out.add(format_integer(static_cast<long long>(scales_.size())).view());
  out.end_line();
  for (const std::string& label : score_column_labels(scales_)) out.add(label);
  out.end_line();
  for (long long n = 0; n < observations_; ++n) {
    next_record();
    // The length byte is read as unsigned, and min keeps it within the label slot.
    const std::size_t length = static_cast<unsigned char>(record_[0]);
    out.add(std::string_view(record_.data() + 1, std::min(length, label_bytes)));
    const char* sums = record_.data() + 1 + label_bytes;
    for (std::size_t s = 0; s < scales_.size(); ++s) {
      double sum = 0.0;
      std::memcpy(&sum, sums + s * sizeof(double), sizeof sum);
      // Six significant digits; values() returns the same numbers unrounded.
      out.add(format_general((sum + shift[s]) / static_cast<double>(terms_[s].size()), 6).view());
    }
    out.end_line();
  }
  // Writes the last block and checks the close, so a full disk is reported here rather than lost.
  out.close();
}

}  // namespace tarvona
