/*
 * Writes a file under a temporary name made by mkstemp next to the target and renames it over the
 * target on commit. The destructor closes any stream still open and unlinks the temporary name
 * unless commit cleared it. open() must succeed before stream() or commit() is used.
 */
#include "text/replaced_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvona {

replaced_file::replaced_file(std::string target) : target_(std::move(target)) {}

replaced_file::~replaced_file() {
  if (stream_) std::fclose(stream_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool replaced_file::open(std::string* error) {
  std::string pattern = target_ + ".partial-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    *error = "cannot create " + target_ + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = pattern;
  // The permissions of a newly created file (0666 less the umask), not
  // mkstemp's 0600.
  mode_t mask = umask(0);
  umask(mask);
  stream_ = fdopen(fd, "wb");
  if (fchmod(fd, 0666 & ~mask) != 0 || !stream_) {
    *error = "cannot create " + target_ + ": " + std::strerror(errno);
    // When fdopen fails the descriptor is still open and must be closed here; when it succeeded,
    // the destructor's fclose closes it.
    if (!stream_) close(fd);
    return false;
  }
  return true;
}

bool replaced_file::commit(std::string* error) {
  // stream_ is nulled first so the destructor never closes the stream a second time, even when
  // fclose fails.
  std::FILE* stream = std::exchange(stream_, nullptr);
  if (std::fclose(stream) != 0 || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *error = "cannot write " + target_ + ": " + std::strerror(errno);
    return false;
  }
  // Once renamed, the name must not be unlinked by the destructor.
  temporary_.clear();
  return true;
}

bool write_whole_file(const std::string& path, std::string_view text, std::string* error) {
  replaced_file out(path);
  if (!out.open(error)) return false;
  if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    // `out` leaves scope here and its destructor removes the partial file, so an existing file at
    // `path` stays as it was.
    return false;
  }
  return out.commit(error);
}

}  // namespace tarvona
