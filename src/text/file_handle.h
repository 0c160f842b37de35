// An owned C stdio file: closed when its owner goes, so every path out of a
// stage (including the error exits) closes what it opened.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace tarvona {

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using file_handle = std::unique_ptr<std::FILE, file_closer>;

/// Opens `name` with the fopen mode; an empty handle when that fails.
inline file_handle open_file(const std::string& name, const char* mode) {
  return file_handle(std::fopen(name.c_str(), mode));
}

}  // namespace tarvona
