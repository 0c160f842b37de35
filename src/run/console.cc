/*
 * Implements the console's writes. Each piece goes to the capture string if one is set, and
 * otherwise to the redirect file or standard output. Line ends flush unless flushes are held. A
 * write failure stays in failed_ until finish reports it and clears it.
 */
#include "run/console.h"

#include "text/number_text.h"

namespace tarvona {

console& con() {
  static console the_console;
  return the_console;
}

namespace {
constexpr std::size_t held_piece_size = 64 * 1024;
}  // namespace

void console::write(const char* data, std::size_t size) {
  if (capture_) {
    capture_->append(data, size);
    return;
  }
  // Held bytes leave only as one piece once they reach 64 KiB: pieces of 40 KiB and then 30 KiB
  // stay held until the second arrives, and then 70 KiB go out together.
  if (holding_) {
    held_.append(data, size);
    if (held_.size() < held_piece_size) return;
    data = held_.data();
    size = held_.size();
  }
  if (size != 0 && std::fwrite(data, 1, size, target()) != size) failed_ = true;
  if (holding_) held_.clear();
}

void console::release_flushes() {
  holding_ = false;
  if (!held_.empty()) write(held_.data(), held_.size());
  held_.clear();
  if (!capture_ && std::fflush(target()) != 0) failed_ = true;
}

held_console_flushes::held_console_flushes() { con().hold_flushes(); }

held_console_flushes::~held_console_flushes() { con().release_flushes(); }

console& console::operator<<(std::string_view text) {
  write(text.data(), text.size());
  return *this;
}

console& console::operator<<(char c) {
  write(&c, 1);
  return *this;
}

console& console::write_integer(long long value) {
  number_text text = format_integer(value);
  write(text.data, text.size);
  return *this;
}

console& console::operator<<(double value) {
  number_text text = fixed_ ? format_fixed(value, precision_) : format_general(value, precision_);
  write(text.data, text.size);
  return *this;
}

void console::end_line() {
  write("\n", 1);
  if (!capture_ && !holding_ && std::fflush(target()) != 0) failed_ = true;
}

void console::reset_format() {
  precision_ = 6;
  fixed_ = false;
}

bool console::redirect(const std::string& file_name) {
  if (redirect_) return false;
  std::FILE* file = std::fopen(file_name.c_str(), "w");
  if (!file) return false;
  // Flushed first, so bytes already buffered for standard output reach it before later output goes
  // to the file.
  if (!capture_) std::fflush(stdout);
  redirect_ = file;
  reset_format();
  return true;
}

bool console::finish() {
  if (holding_) release_flushes();
  // Once output is redirected, a failed standard-output flush is not counted.
  if (!capture_ && std::fflush(stdout) != 0 && !redirect_) failed_ = true;
  if (redirect_) {
    if (std::fclose(redirect_) != 0) failed_ = true;
    redirect_ = nullptr;
  }
  bool written = !failed_;
  // Cleared so that the next finish reports only the writes made after this one.
  failed_ = false;
  return written;
}

void console::reset() {
  finish();
  capture_ = nullptr;
  reset_format();
}

}  // namespace tarvona
