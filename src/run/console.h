// The console: the one output stream of the program (standard output, or the
// redirect file once the command line asks for it), with the persistent number
// format that stages change and leave changed.
#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarvona {

class console {
 public:
  console& operator<<(std::string_view text);
  console& operator<<(const char* text) { return *this << std::string_view(text); }
  console& operator<<(const std::string& text) { return *this << std::string_view(text); }
  console& operator<<(char c);
  /// Integers print as plain decimals.
  template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  console& operator<<(T value) {
    return write_integer(static_cast<long long>(value));
  }
  /// Doubles print in the persistent format: general notation with
  /// precision() significant digits, or fixed with precision() decimals.
  console& operator<<(double value);

  /// Writes a line end and flushes it.
  void end_line();

  void set_precision(int digits) { precision_ = digits; }
  int precision() const { return precision_; }
  void set_fixed() { fixed_ = true; }
  bool fixed() const { return fixed_; }
  /// Back to the start format: precision 6, general notation.
  void reset_format();

  /// Sends all further output into a newly created file; false when a
  /// redirection is already open or the file cannot be created.
  bool redirect(const std::string& file_name);
  bool redirected() const { return redirect_ != nullptr; }

  /// While flushes are held, line ends do not flush: the output collects in
  /// memory and goes out in pieces of at least 64 KiB, and the rest when
  /// they are released. The bytes and their order stay the same; a long
  /// report costs a few system calls instead of one per line.
  void hold_flushes() { holding_ = true; }
  void release_flushes();

  /// Collects all further output in *sink instead of a file (tests).
  void capture(std::string* sink) { capture_ = sink; }

  /// Flushes and closes the redirect file; false if any write since the last
  /// finish failed.
  bool finish();
  /// True once a write to the console has failed (for example, disk full).
  bool failed() const { return failed_; }
  /// Back to standard output with the start format (for in-process runs).
  void reset();

 private:
  console& write_integer(long long value);
  void write(const char* data, std::size_t size);
  std::FILE* target() const { return redirect_ ? redirect_ : stdout; }

  std::FILE* redirect_ = nullptr;
  std::string* capture_ = nullptr;
  std::string held_;
  int precision_ = 6;
  bool fixed_ = false;
  bool failed_ = false;
  bool holding_ = false;
};

/// Holds the console's flushes for its lifetime (see hold_flushes), and
/// releases them also when the run ends on an error meanwhile.
class held_console_flushes {
 public:
  held_console_flushes();
  ~held_console_flushes();
  held_console_flushes(const held_console_flushes&) = delete;
  held_console_flushes& operator=(const held_console_flushes&) = delete;
};

/// The program's console.
console& con();

}  // namespace tarvona
