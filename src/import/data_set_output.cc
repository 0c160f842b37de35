/*
 * Writes the data set through two temporary files beside it. open() creates an unnamed body file,
 * add_row() buffers rows and flushes them there, and commit() copies the header and body into a
 * named temporary that is then renamed into place. The calls must come in that order: open() once,
 * any number of rows, then commit() once. Until commit succeeds, the destructor closes both
 * descriptors and removes the named temporary.
 */
#include "import/data_set_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvona {

namespace {

constexpr std::size_t flush_size = 1 << 20;

// The trailing slash is kept so the message can show the directory as it is; an empty result means
// the current directory.
std::string directory_of(const std::string& file_name) {
  std::size_t slash = file_name.rfind('/');
  return slash == std::string::npos ? std::string() : file_name.substr(0, slash + 1);
}

// A new file beside `file_name`, with the permissions a newly created file
// gets (0666 less the umask), not mkstemp's 0600.
int make_temporary(const std::string& file_name, std::string& name) {
  std::string pattern = file_name + ".import-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return fd;
  // The umask can only be read by setting it, so it is set to 0 and restored at once.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    // errno is saved across close and unlink so that fail() reports the fchmod error.
    int saved = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = saved;
    return -1;
  }
  name = pattern;
  return fd;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t wrote = write(fd, data, size);
    if (wrote < 0) {
      // A write interrupted by a signal is retried, and a short write loops for the rest.
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

data_set_output::data_set_output(std::string file_name) : file_name_(std::move(file_name)) {}

data_set_output::~data_set_output() {
  if (body_ >= 0) close(body_);
  if (whole_ >= 0) close(whole_);
  if (!temporary_name_.empty()) unlink(temporary_name_.c_str());
}

bool data_set_output::fail(std::string* error, const std::string& what) {
  *error = what + ": " + std::strerror(errno);
  return false;
}

bool data_set_output::open(std::string* error) {
  std::string body_name;
  body_ = make_temporary(file_name_, body_name);
  if (body_ < 0) {
    std::string directory = directory_of(file_name_);
    return fail(error, "cannot create a file in " + (directory.empty() ? std::string("the current directory") : directory));
  }
  // Unlinked at once: the file lives on while it is open and vanishes with
  // the process, however the process ends.
  unlink(body_name.c_str());
  buffer_.reserve(flush_size + 4096);
  return true;
}

bool data_set_output::flush(std::string* error) {
  if (!write_all(body_, buffer_.data(), buffer_.size())) return fail(error, "cannot write " + file_name_);
  buffer_.clear();
  return true;
}

bool data_set_output::add_row(std::string_view row, std::string* error) {
  buffer_ += row;
  buffer_ += "\r\n";
  // Rows gather in memory and are written once the buffer reaches 1 MiB.
  return buffer_.size() < flush_size || flush(error);
}

bool data_set_output::commit(long long rows, const std::vector<std::string>& column_labels, bool replace,
                             std::string* error) {
  if (!flush(error)) return false;
  whole_ = make_temporary(file_name_, temporary_name_);
  if (whole_ < 0) return fail(error, "cannot create a file beside " + file_name_);
  // For example, 120 rows of 3 variables give "120 3 " and then "a b c ", each line ended by CR
  // LF.
  std::string head = std::to_string(rows) + " " + std::to_string(column_labels.size()) + " \r\n";
  for (const std::string& label : column_labels) head += label + " ";
  head += "\r\n";
  if (!write_all(whole_, head.data(), head.size())) return fail(error, "cannot write " + file_name_);
  // The body was written through this same descriptor, so it is rewound before being copied behind
  // the header.
  if (lseek(body_, 0, SEEK_SET) != 0) return fail(error, "cannot read back the rows of " + file_name_);
  std::vector<char> block(flush_size);
  while (true) {
    ssize_t got = read(body_, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(error, "cannot read back the rows of " + file_name_);
    if (got == 0) break;
    if (!write_all(whole_, block.data(), static_cast<std::size_t>(got))) return fail(error, "cannot write " + file_name_);
  }
  // whole_ is cleared before close so the destructor never closes it twice. temporary_name_ is
  // kept, so a failed close still removes the file.
  int whole = std::exchange(whole_, -1);
  if (close(whole) != 0) return fail(error, "cannot write " + file_name_);
  if (!put_in_place(replace)) {
    if (errno == EEXIST) {
      *error = file_name_ + " exists; give --force to replace it";
      return false;
    }
    return fail(error, "cannot write " + file_name_);
  }
  // After the rename the temporary name is the data set itself, so clearing it keeps the
  // destructor from unlinking it.
  temporary_name_.clear();
  return true;
}

// Without `replace`, the rename must not replace a file that appeared since
// the import began: renameat2 refuses that where the file system supports
// it, else a hard link does, else (no hard links) a last look before the
// rename.
bool data_set_output::put_in_place(bool replace) {
  const char* from = temporary_name_.c_str();
  const char* to = file_name_.c_str();
  if (replace) return rename(from, to) == 0;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means this renameat2 call is unsupported here. Any other error, including
  // EEXIST, is returned to commit().
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from, to) == 0) {
    // The data set now has its own name, so dropping the temporary name leaves only it.
    unlink(from);
    return true;
  }
  if (errno == EEXIST) return false;
  if (access(to, F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from, to) == 0;
}

}  // namespace tarvona
