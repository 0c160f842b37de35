#include "text/token_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace tarvona {

namespace {
constexpr std::size_t buffer_size = 256 * 1024;
static_assert(buffer_size >= 2 * token_reader::max_token_size);
}  // namespace

token_reader::token_reader(const std::string& file_name) : file_(open_file(file_name, "rb")) {
  if (!file_) return;
  buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size);
  struct stat info;
  if (fstat(fileno(file_.get()), &info) == 0 && S_ISREG(info.st_mode)) file_size_ = info.st_size;
}

// Appends bytes at end_, dropping CR and stopping at byte 26. False when no
// byte could be added: end of file, a read error, or the buffer is full.
bool token_reader::refill() {
  while (!at_end_ && end_ < buffer_size) {
    std::size_t got = std::fread(buffer_.get() + end_, 1, buffer_size - end_, file_.get());
    if (got == 0) {
      at_end_ = true;
      break;
    }
    char* begin = buffer_.get() + end_;
    if (void* stop = std::memchr(begin, 26, got)) {
      got = static_cast<std::size_t>(static_cast<char*>(stop) - begin);
      at_end_ = true;
    }
    char* out = begin;
    if (std::memchr(begin, '\r', got)) {
      for (std::size_t i = 0; i < got; ++i) {
        if (begin[i] != '\r') *out++ = begin[i];
      }
    } else {
      out = begin + got;
    }
    std::size_t kept = static_cast<std::size_t>(out - begin);
    if (kept != 0) {
      end_ += kept;
      return true;
    }
  }
  return false;
}

bool token_reader::read(std::string_view& token) {
  if (failed_ || !file_) return false;
  char* buffer = buffer_.get();
  for (;;) {
    while (pos_ < end_ && is_space(static_cast<unsigned char>(buffer[pos_]))) ++pos_;
    if (pos_ < end_) break;
    pos_ = end_ = 0;
    if (!refill()) {
      failed_ = true;
      return false;
    }
  }
  std::size_t start = pos_;
  bool overlong = false;
  for (;;) {
    while (pos_ < end_ && !is_space(static_cast<unsigned char>(buffer[pos_]))) ++pos_;
    if (pos_ < end_) break;
    // The token runs to the end of the buffer: keep it at the front and read on.
    if (!overlong) {
      std::size_t length = pos_ - start;
      if (start != 0) std::memmove(buffer, buffer + start, length);
      start = 0;
      if (length >= max_token_size) {
        overlong = true;
        length = max_token_size;
      }
      pos_ = end_ = length;
    } else {
      pos_ = end_ = max_token_size;
    }
    if (!refill()) {
      failed_ = true;
      return false;
    }
  }
  // A long token that ends inside the buffer is cut the same way.
  std::size_t length = overlong ? max_token_size : std::min(pos_ - start, max_token_size);
  token = std::string_view(buffer + start, length);
  return true;
}

std::size_t token_reader::read_text(char* out, std::size_t capacity) {
  if (failed_ || !file_) return 0;
  std::size_t copied = 0;
  while (copied < capacity) {
    if (pos_ == end_) {
      pos_ = end_ = 0;
      if (!refill()) break;
    }
    const std::size_t count = std::min(end_ - pos_, capacity - copied);
    std::memcpy(out + copied, buffer_.get() + pos_, count);
    pos_ += count;
    copied += count;
  }
  return copied;
}

}  // namespace tarvona
