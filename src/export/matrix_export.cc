#include "export/matrix_export.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "export/csv_field.h"
#include "matrix/matrix.h"
#include "text/file_handle.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

constexpr std::size_t flush_size = 1 << 16;

// The output, written in pieces of 64 KiB; the first failed write is kept.
class csv_sink {
 public:
  explicit csv_sink(std::FILE* out) : out_(out) { text_.reserve(flush_size + 1024); }
  std::string& text() { return text_; }
  void end_row() {
    text_ += '\n';
    if (text_.size() >= flush_size) flush();
  }
  bool flush() {
    if (!failed_ && std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size()) failed_ = true;
    text_.clear();
    return !failed_;
  }
  bool finish() { return flush() && std::fflush(out_) == 0; }

 private:
  std::FILE* out_;
  std::string text_;
  bool failed_ = false;
};

std::string row_label_as_shown(const std::string& label) {
  std::string shown = label;
  if (!shown.empty()) shown[0] = static_cast<char>(static_cast<unsigned char>(shown[0]) & 0x7F);
  return shown;
}

}  // namespace

bool export_matrix_file(const std::string& file_name, char delimiter, std::FILE* out, export_counts& counts,
                        std::string* error) {
  // The scree plot is a grid of characters that the matrix reader would
  // take for a matrix of no columns.
  if (file_name.ends_with(".plt")) {
    *error = file_name + " is the scree plot, a grid of characters, not a matrix file";
    return false;
  }
  if (!open_file(file_name, "rb")) {
    *error = "cannot open " + file_name + ": " + std::strerror(errno);
    return false;
  }
  matrix m(0, 0);
  if (!matrix::try_from_file(file_name, m)) {
    *error = file_name + " is not a matrix file that tarvona reads";
    return false;
  }
  counts = {m.nrows(), m.ncols()};
  // The values' text, token by token, in the order the reader took them:
  // the two counts and the column labels first, then each row's label and
  // values.
  token_reader tokens(file_name);
  std::string_view token;
  auto changed = [&] {
    *error = file_name + " changed while it was read";
    return false;
  };
  for (int skip = 0; skip < 2 + m.ncols(); ++skip) {
    if (!tokens.read(token)) return changed();
  }
  csv_sink sink(out);
  std::string& text = sink.text();
  for (int j = 0; j < m.ncols(); ++j) {
    text += delimiter;
    append_csv_field(text, m.getcollab(j), delimiter);
  }
  sink.end_row();
  for (int i = 0; i < m.nrows(); ++i) {
    if (!tokens.read(token)) return changed();
    append_csv_field(text, row_label_as_shown(m.getrowlab(i)), delimiter);
    for (int j = 0; j < m.ncols(); ++j) {
      if (!tokens.read(token)) return changed();
      text += delimiter;
      append_csv_field(text, token, delimiter);
    }
    sink.end_row();
  }
  if (!sink.finish()) {
    *error = std::string("cannot write the CSV: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tarvona
