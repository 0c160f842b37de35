// The observations of a raw data file read in bulk and converted on several
// threads: what a streaming pass reads after the header.
//
// The text comes a chunk at a time from the token reader, cut after its last
// whitespace (the token cut off waits for the next chunk). A chunk is cut
// again at whitespace into one piece per thread. A token's place in the
// data (a label, or variable j of observation i) follows from its index
// among all tokens, whatever the line layout, so each thread first counts
// the tokens of its piece, which is cheap; the counts before a piece give
// its first token's index, and then every thread converts its own tokens
// into their places. The tokens, labels and values are those the token
// reader and to_number give one token at a time, so the values are the
// same bits for any number of threads and any size of chunk.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/token_reader.h"

namespace tarvona {

class observation_text {
 public:
  static constexpr std::size_t default_chunk_bytes = 512 * 1024;
  /// Text shorter than this per thread is converted on fewer threads.
  static constexpr std::size_t default_piece_bytes = 16 * 1024;

  /// Reads `observations` observations (a label, then `variables` values)
  /// from `reader`, whose next token is the first label, on `threads`
  /// threads, about `chunk_bytes` of text at a time. The reader serves
  /// for nothing else afterwards.
  observation_text(token_reader& reader, int variables, long long observations, int threads,
                   std::size_t chunk_bytes = default_chunk_bytes, std::size_t piece_bytes = default_piece_bytes);

  /// Reads on until whole observations are ready; `rows` gets how many (0
  /// once every observation was read). False when the file ends first, as
  /// a token read would fail.
  bool next(int& rows);
  /// Observation `row` (0 to rows - 1) of the last next(): its label, as the
  /// token reader gives it, and its values.
  std::string_view label(int row) const { return labels_[static_cast<std::size_t>(row)]; }
  const double* values(int row) const {
    return values_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(variables_);
  }

 private:
  /// Reads text after what is kept; false at the end of the file.
  bool fill();
  /// Drops the text converted last, keeping the token cut off after it.
  void drop_converted();
  /// Counts and converts the tokens of text_[0, size), which ends in
  /// whitespace; returns how many there are.
  long long convert(std::size_t size);
  /// Converts the tokens of text_[begin, end), the first being token number
  /// `first_token`; returns how many there are when `count_only`.
  long long convert_piece(std::size_t begin, std::size_t end, long long first_token, bool count_only);

  token_reader& reader_;
  int variables_;
  long long needed_tokens_;
  int threads_;
  std::size_t chunk_bytes_;
  std::size_t piece_bytes_;
  std::unique_ptr<char[]> text_;
  std::size_t capacity_;
  /// Bytes in text_: the part of a token kept from the last chunk first.
  std::size_t size_ = 0;
  /// Bytes at the front of text_ converted last, kept while their labels
  /// are handed out.
  std::size_t converted_ = 0;
  /// Bytes of a token longer than max_token_size are skipped after its
  /// first max_token_size, as the token reader skips them.
  bool skipping_ = false;
  bool at_end_ = false;
  /// Tokens before text_, and the observation of values_'s first row.
  long long tokens_before_ = 0;
  long long first_row_ = 0;
  /// Rows ready after the last next(), for the next call to move past.
  int rows_ready_ = 0;
  std::vector<double> values_;
  std::vector<std::string_view> labels_;
  std::size_t row_capacity_;
  /// The label of a row begun in an earlier chunk.
  std::string kept_label_;
};

}  // namespace tarvona
