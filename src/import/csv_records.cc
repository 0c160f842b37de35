/*
 * Reads records lazily. The first next() skips a UTF-8 byte-order mark and, when no delimiter was
 * given, detects one from the header line. After that, each call cuts the unread block into pieces
 * that end at the first CR or LF and feeds them to libcsv. libcsv's callbacks build cells into
 * building_ and queue finished records in ready_, which next() hands out one at a time. Only the
 * first error message is kept, and every later call returns false.
 */
#include "import/csv_records.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvona {

namespace {

// This is the starting block size. read_more() doubles the block whenever unread input fills it,
// so a line longer than one block still fits.
constexpr std::size_t block_size = 1 << 20;

std::string delimiter_name(char c) {
  switch (c) {
    case ',': return "commas";
    case ';': return "semicolons";
    default: return "tabs";
  }
}

}  // namespace

csv_records::csv_records(std::FILE* input, char delimiter)
    : input_(input), delimiter_(delimiter), block_(block_size) {}

csv_records::~csv_records() {
  if (parser_ready_) csv_free(&parser_);
}

bool csv_records::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool csv_records::read_more() {
  // The unread tail is moved to the front before reading, so block_pos_ becomes 0. Offsets
  // measured from block_pos_ stay valid across the call.
  if (block_pos_ > 0) {
    std::memmove(block_.data(), block_.data() + block_pos_, block_end_ - block_pos_);
    block_end_ -= block_pos_;
    block_pos_ = 0;
  }
  // The block grows only when unread bytes fill all of it. For example, a 1 MiB header with no
  // line end yet grows the block to 2 MiB.
  if (block_end_ == block_.size()) block_.resize(2 * block_.size());
  std::size_t got = std::fread(block_.data() + block_end_, 1, block_.size() - block_end_, input_);
  if (got == 0) {
    if (std::ferror(input_)) return fail(std::string("cannot read the input: ") + std::strerror(errno));
    input_done_ = true;
    return false;
  }
  block_end_ += got;
  return true;
}

// The header line is the first record: counted up to its first line end
// outside quotes, reading further blocks when it is longer than one.
bool csv_records::detect_delimiter() {
  std::size_t counts[3] = {0, 0, 0};
  const char candidates[3] = {',', ';', '\t'};
  bool quoted = false;
  std::size_t at = block_pos_;
  while (true) {
    if (at == block_end_) {
      // The scan position is kept as an offset from block_pos_ because read_more() moves the
      // unread bytes.
      std::size_t scanned = at - block_pos_;
      if (input_done_ || !read_more()) {
        if (!error_.empty()) return false;
        break;
      }
      at = block_pos_ + scanned;
      continue;
    }
    char c = block_[at++];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '\n' || c == '\r')) {
      break;
    } else if (!quoted) {
      // Only delimiters outside quotes count. For example, the header "a,b";"c" counts one
      // semicolon and no comma.
      for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k] ? 1 : 0;
    }
  }
  // A tie is refused rather than guessed: two commas and two semicolons fail. A header with none
  // of the three candidates falls back to a comma.
  int best = 0;
  for (int k = 1; k < 3; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  for (int k = 0; k < 3; ++k) {
    if (k != best && counts[k] == counts[best] && counts[k] > 0) {
      return fail("cannot tell the delimiter: the header line has as many " + delimiter_name(candidates[best]) +
                  " as " + delimiter_name(candidates[k]) + "; give --delimiter");
    }
  }
  delimiter_ = counts[best] > 0 ? candidates[best] : ',';
  return true;
}

bool csv_records::start() {
  started_ = true;
  // Reading continues until three bytes are there or the input ends, so a byte-order mark split
  // across short reads is still found.
  while (block_end_ - block_pos_ < 3 && !input_done_) {
    if (!read_more() && !error_.empty()) return false;
  }
  if (block_end_ - block_pos_ >= 3 && std::memcmp(block_.data() + block_pos_, "\xEF\xBB\xBF", 3) == 0) {
    block_pos_ += 3;
  }
  if (delimiter_ == 0 && !detect_delimiter()) return false;
  if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) return fail("out of memory");
  parser_ready_ = true;
  csv_set_delim(&parser_, static_cast<unsigned char>(delimiter_));
  return true;
}

// libcsv calls this for each completed cell. The cell gets the start line recorded before it, and
// the next cell in the record starts on the line now being fed.
void csv_records::on_cell(void* data, std::size_t size, void* self) {
  auto& records = *static_cast<csv_records*>(self);
  records.building_.add(static_cast<const char*>(data), size, records.next_cell_line_);
  records.next_cell_line_ = records.line_;
}

void csv_records::on_record_end(int, void* self) {
  auto& records = *static_cast<csv_records*>(self);
  if (records.ready_count_ == records.ready_.size()) records.ready_.emplace_back();
  std::swap(records.ready_[records.ready_count_++], records.building_);
  records.building_.clear();
  records.at_row_start_ = true;
}

// A space or tab that is the delimiter is not blank. With a tab delimiter, a piece of tabs
// therefore starts a record.
bool csv_records::is_blank_piece(const char* data, std::size_t size) const {
  for (std::size_t i = 0; i < size; ++i) {
    char c = data[i];
    bool blank = c == '\r' || c == '\n' || ((c == ' ' || c == '\t') && c != delimiter_);
    if (!blank) return false;
  }
  return true;
}

bool csv_records::feed(const char* data, std::size_t size) {
  // A record's first cell starts on the first line after the record before
  // that is not blank; libcsv skips the blank ones.
  if (at_row_start_ && !is_blank_piece(data, size)) {
    at_row_start_ = false;
    next_cell_line_ = line_;
  }
  std::size_t parsed = csv_parse(&parser_, data, size, on_cell, on_record_end, this);
  if (parsed == size) return true;
  if (csv_error(&parser_) == CSV_EPARSE) {
    return fail("line " + std::to_string(line_) + ", column " + std::to_string(building_.size() + 1) +
                ": a quote inside an unquoted cell, or text after a closing quote");
  }
  return fail("out of memory");
}

bool csv_records::next(csv_record& record) {
  if (!started_ && !start()) return false;
  // One piece may complete no record, for example a blank line or the first line of a quoted cell
  // that spans lines. So pieces are fed until a record is queued.
  while (ready_next_ == ready_count_) {
    ready_next_ = ready_count_ = 0;
    if (!error_.empty() || finished_) return false;
    if (block_pos_ == block_end_) {
      if (!input_done_ && read_more()) continue;
      if (!error_.empty()) return false;
      finished_ = true;
      if (csv_fini(&parser_, on_cell, on_record_end, this) != 0) {
        return fail("the input ends inside the quoted cell that starts on line " +
                    std::to_string(next_cell_line_));
      }
      continue;
    }
    // The next piece: up to and including the next CR or LF.
    const char* begin = block_.data() + block_pos_;
    std::size_t size = block_end_ - block_pos_;
    if (const void* lf = std::memchr(begin, '\n', size)) size = static_cast<const char*>(lf) - begin + 1;
    if (const void* cr = std::memchr(begin, '\r', size)) size = static_cast<const char*>(cr) - begin + 1;
    // A CR ends a line only when no LF follows, so counting waits for the next piece's first byte.
    // CR LF counts once, and a bare CR counts when anything else follows.
    if (cr_pending_) {
      cr_pending_ = false;
      if (begin[0] != '\n') ++line_;
    }
    if (!feed(begin, size)) return false;
    block_pos_ += size;
    // The line is counted after feeding, so cells completed in this piece keep the line the piece
    // started on.
    if (begin[size - 1] == '\n') {
      ++line_;
    } else if (begin[size - 1] == '\r') {
      cr_pending_ = true;
    }
  }
  // The swap takes the caller's old record into the queue, keeping its storage for reuse.
  std::swap(record, ready_[ready_next_++]);
  return true;
}

}  // namespace tarvona
