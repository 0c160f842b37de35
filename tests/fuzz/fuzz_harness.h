// What every fuzz target shares: a private working directory that the
// program's files go into, emptied before each input, a console whose output
// is collected in memory instead of printed, and the check of how a failed
// run must end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvona::fuzzing {

/// Bytes one matrix may take during fuzzing. It keeps every matrix, and so
/// every decomposition, small enough that one input runs in well under a
/// second, and nothing comes near the fuzzer's memory limit.
inline constexpr std::size_t fuzz_matrix_memory = 32 * 1024;

/// Creates a fresh temporary directory and makes it the current directory,
/// lowers the matrix memory bound and captures the console. Call once.
void enter_fuzz_directory();

/// Removes every file of the current (fuzz) directory.
void clear_fuzz_directory();

/// Writes `content` to `name` in the current directory, byte for byte.
void write_fuzz_file(const std::string& name, std::string_view content);

/// The whole contents of `name`, or "" when it cannot be read.
std::string read_fuzz_file(const std::string& name);

/// True when the console output ends with the line of a fatal error or a
/// matrix error: how every run that ends with exit code 1 must end.
bool ends_with_error_line(std::string_view output);

/// The captured console output; cleared by clear_fuzz_directory.
std::string& console_sink();

}  // namespace tarvona::fuzzing
