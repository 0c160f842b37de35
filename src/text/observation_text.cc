#include "text/observation_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "text/number_text.h"

namespace tarvona {

namespace {

bool is_space(char c) { return token_reader::is_space(static_cast<unsigned char>(c)); }

constexpr std::uint64_t every_byte(unsigned char value) { return 0x0101010101010101ULL * value; }

/// The 8 bytes at p, the first lowest.
std::uint64_t load_word(const char* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof word; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return word;
}

/// The top bit of every byte of the word that is whitespace (space, or 9
/// to 13), exactly: no carry or borrow crosses a byte.
std::uint64_t space_bytes(std::uint64_t word) {
  const std::uint64_t top = every_byte(0x80);
  const std::uint64_t low = word & ~top;
  const std::uint64_t ascii = ~word & top;
  // A byte of low bits is 0 exactly when adding 0x7F leaves its top bit clear.
  const std::uint64_t spaces = ~(((low ^ every_byte(' ')) + every_byte(0x7F)) | (low ^ every_byte(' '))) & top;
  const std::uint64_t from_nine = ((low | top) - every_byte(9)) & top;
  const std::uint64_t from_fourteen = ((low | top) - every_byte(14)) & top;
  return (spaces | (from_nine & ~from_fourteen)) & ascii;
}

/// Runs `work(piece)` for every piece, the first on this thread and the
/// others on threads of their own while they can be had.
template <typename work_type>
void run_pieces(int pieces, const work_type& work) {
  std::vector<std::thread> threads;
  int piece = 1;
  try {
    for (; piece < pieces; ++piece) threads.emplace_back(work, piece);
  } catch (const std::system_error&) {
    // No more threads: the rest is done here.
  }
  work(0);
  for (int rest = piece; rest < pieces; ++rest) work(rest);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

observation_text::observation_text(token_reader& reader, int variables, long long observations, int threads,
                                   std::size_t chunk_bytes, std::size_t piece_bytes)
    : reader_(reader),
      variables_(variables),
      needed_tokens_(observations * (static_cast<long long>(variables) + 1)),
      threads_(std::max(threads, 1)),
      chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)),
      piece_bytes_(std::max<std::size_t>(piece_bytes, 1)) {
  capacity_ = token_reader::max_token_size + chunk_bytes_;
  text_ = std::make_unique_for_overwrite<char[]>(capacity_);
  // Every token but the last takes a byte and a separator at least; one row
  // more for an observation begun in an earlier chunk, one for the last.
  const std::size_t width = static_cast<std::size_t>(variables) + 1;
  row_capacity_ = (capacity_ / 2 + 1) / width + 2;
  values_.resize(row_capacity_ * static_cast<std::size_t>(variables));
  labels_.resize(row_capacity_);
}

bool observation_text::fill() {
  char* text = text_.get();
  for (;;) {
    if (at_end_) return false;
    const std::size_t room = std::min(chunk_bytes_, capacity_ - size_);
    const std::size_t got = reader_.read_text(text + size_, room);
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    std::size_t start = size_;
    if (skipping_) {
      std::size_t first_space = start;
      while (first_space < start + got && !is_space(text[first_space])) ++first_space;
      if (first_space == start + got) continue;  // still inside the long token
      skipping_ = false;
      const std::size_t rest = start + got - first_space;
      std::memmove(text + start, text + first_space, rest);
      size_ = start + rest;
      return true;
    }
    size_ = start + got;
    return true;
  }
}

void observation_text::drop_converted() {
  // The token cut off at the end of the text goes to the front; one longer
  // than max_token_size keeps that many bytes, and the rest is skipped.
  char* text = text_.get();
  std::memmove(text, text + converted_, size_ - converted_);
  size_ -= converted_;
  converted_ = 0;
  if (size_ > token_reader::max_token_size) {
    size_ = token_reader::max_token_size;
    skipping_ = true;
  }
}

bool observation_text::next(int& rows) {
  const long long width = static_cast<long long>(variables_) + 1;
  const std::size_t size = static_cast<std::size_t>(variables_);
  // Move past the rows handed out: a row begun keeps its values at the
  // front, and its label, which the text will not keep.
  if (rows_ready_ > 0) {
    const std::size_t ready = static_cast<std::size_t>(rows_ready_);
    std::memmove(values_.data(), values_.data() + ready * size, size * sizeof(double));
    if ((first_row_ + rows_ready_) * width < tokens_before_) {
      kept_label_.assign(labels_[ready]);
      labels_[0] = kept_label_;
    }
    first_row_ += rows_ready_;
    rows_ready_ = 0;
  }
  drop_converted();
  const long long total_rows = needed_tokens_ / width;
  for (;;) {
    if (first_row_ == total_rows) {
      rows = 0;
      return true;
    }
    // What is kept holds no whitespace: only the new text is searched.
    const std::size_t kept = size_;
    if (!fill()) return false;  // a token, if any, was cut off by the end of the file
    const char* text = text_.get();
    std::size_t last_space = size_;
    while (last_space > kept && !is_space(text[last_space - 1])) --last_space;
    if (last_space == kept) {
      // One token so far, unfinished.
      drop_converted();
      continue;
    }
    // The row begun first is begun in this text when no token of it came before.
    const bool row_begun_here = tokens_before_ == first_row_ * width;
    const long long tokens = convert(last_space);
    converted_ = last_space;
    tokens_before_ += tokens;
    const long long complete = std::min(tokens_before_, needed_tokens_) / width - first_row_;
    if (complete > 0) {
      // The text stays until the next call: the labels are views into it.
      rows_ready_ = static_cast<int>(complete);
      rows = rows_ready_;
      return true;
    }
    if (row_begun_here && tokens > 0) {
      kept_label_.assign(labels_[0]);
      labels_[0] = kept_label_;
    }
    drop_converted();
  }
}

long long observation_text::convert(std::size_t size) {
  const int pieces = static_cast<int>(std::clamp<std::size_t>(size / piece_bytes_, 1, static_cast<std::size_t>(threads_)));
  // Piece boundaries at whitespace, so that no token is cut.
  std::vector<std::size_t> bounds(static_cast<std::size_t>(pieces) + 1, size);
  bounds[0] = 0;
  const char* text = text_.get();
  for (int piece = 1; piece < pieces; ++piece) {
    std::size_t at = std::max(bounds[static_cast<std::size_t>(piece) - 1], size / pieces * piece);
    while (at < size && !is_space(text[at])) ++at;
    bounds[static_cast<std::size_t>(piece)] = at;
  }
  std::vector<long long> counts(static_cast<std::size_t>(pieces), 0);
  if (pieces > 1) {
    run_pieces(pieces, [&](int piece) {
      const std::size_t index = static_cast<std::size_t>(piece);
      counts[index] = convert_piece(bounds[index], bounds[index + 1], 0, true);
    });
  }
  std::vector<long long> firsts(static_cast<std::size_t>(pieces), tokens_before_);
  for (std::size_t piece = 1; piece < firsts.size(); ++piece) firsts[piece] = firsts[piece - 1] + counts[piece - 1];
  long long tokens = 0;
  run_pieces(pieces, [&](int piece) {
    const std::size_t index = static_cast<std::size_t>(piece);
    const long long converted = convert_piece(bounds[index], bounds[index + 1], firsts[index], false);
    if (piece + 1 == pieces) tokens = firsts[index] + converted - tokens_before_;
  });
  return tokens;
}

long long observation_text::convert_piece(std::size_t begin, std::size_t end, long long first_token,
                                          bool count_only) {
  const char* text = text_.get();
  if (count_only) {
    // A token begins at every byte that is not whitespace and follows
    // whitespace or the start of the piece, which is whitespace or the start
    // of a token: counted eight bytes at a time.
    long long count = 0;
    std::uint64_t previous_space = 1;  // the top bit of the byte before, as bit 0
    std::size_t at = begin;
    const std::uint64_t top = every_byte(0x80);
    for (; at + 8 <= end; at += 8) {
      const std::uint64_t spaces = space_bytes(load_word(text + at));
      const std::uint64_t before = (spaces << 8) | (previous_space << 7);
      count += std::popcount(~spaces & before & top);
      previous_space = spaces >> 63;
    }
    for (; at < end; ++at) {
      const bool space = is_space(text[at]);
      count += (!space && previous_space) ? 1 : 0;
      previous_space = space ? 1 : 0;
    }
    return count;
  }
  long long count = 0;
  const long long width = static_cast<long long>(variables_) + 1;
  long long token = first_token;
  long long row = token / width - first_row_;
  long long column = token % width;
  std::size_t at = begin;
  for (;;) {
    while (at < end && is_space(text[at])) ++at;
    if (at == end) break;
    const std::size_t start = at;
    // The end of the token, eight bytes at a time while they are in the piece.
    for (;;) {
      if (at + 8 > end) {
        while (at < end && !is_space(text[at])) ++at;
        break;
      }
      const std::uint64_t spaces = space_bytes(load_word(text + at));
      if (spaces != 0) {
        at += static_cast<std::size_t>(std::countr_zero(spaces) / 8);
        break;
      }
      at += 8;
    }
    ++count;
    if (token < needed_tokens_) {
      const std::string_view value(text + start, std::min(at - start, token_reader::max_token_size));
      if (column == 0) {
        labels_[static_cast<std::size_t>(row)] = value;
      } else {
        values_[static_cast<std::size_t>(row) * static_cast<std::size_t>(variables_) +
                static_cast<std::size_t>(column - 1)] = to_number(value);
      }
    }
    ++token;
    if (++column == width) {
      column = 0;
      ++row;
    }
  }
  return count;
}

}  // namespace tarvona
