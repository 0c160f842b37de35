// The observations of the raw data file as the correlation pass read them
// (each label cut to a row label's length, each value converted), kept in a
// binary file beside the data while the run lasts. The score pass reads the
// same tokens of the same file and converts them the same way, so it can
// take them from here instead of reading and converting the text again.
// The file is removed at the end of the run in every case; when it cannot
// be written completely it is dropped and the score pass reads the text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_handle.h"

namespace tarvona {

/// One observation read back from the cache.
struct cached_observation {
  std::string_view label;
  const double* values;
};

class observation_cache {
 public:
  observation_cache() = default;
  ~observation_cache();
  observation_cache(const observation_cache&) = delete;
  observation_cache& operator=(const observation_cache&) = delete;

  /// Starts a cache of the raw data file `data_name` with `variables` values
  /// per observation, written to `cache_name`. Drops any earlier cache.
  void start(const std::string& data_name, const std::string& cache_name, int variables);
  /// Begins the next observation with its label (cut to a row label's
  /// length); the label is copied, so its text may go away afterwards.
  void add_label(std::string_view label);
  /// Completes the observation begun last with its values.
  void add_values(const double* values);
  /// Closes the cache after `observations` observations; it is usable only
  /// if every write succeeded and that many were added.
  void finish(long long observations);
  /// Removes the file if this cache opened it; the cache is unusable from
  /// then on.
  void drop();

  /// True when the cache holds every observation of `data_name` with
  /// `variables` values each, and that file has not changed since it was
  /// read (same size and modification time).
  bool covers(const std::string& data_name, int variables) const;
  /// The number of observations held.
  long long observations() const { return added_; }

  /// Reads the cache from the start, observation by observation.
  class reader {
   public:
    explicit reader(const observation_cache& cache);
    bool is_open() const { return static_cast<bool>(file_); }
    /// The next observation; false when the file cannot be read.
    bool read(cached_observation& observation);

   private:
    std::vector<char> buffer_;  // declared before file_: it must outlive the stream
    file_handle file_;
    std::vector<char> record_;
    std::vector<double> values_;
    int variables_;
  };

 private:
  std::size_t record_size() const;
  void write(const void* data, std::size_t size);

  /// The raw data file's size and modification time, or an empty state.
  struct file_state {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool known = false;
    bool operator==(const file_state&) const = default;
  };
  static file_state state_of(const std::string& name);

  std::string data_name_;
  file_state data_state_;
  std::string cache_name_;
  int variables_ = 0;
  long long added_ = 0;
  bool failed_ = false;
  bool complete_ = false;
  bool opened_ = false;  // the file was opened for writing, so it is ours to remove
  std::vector<char> buffer_;  // declared before file_: it must outlive the stream
  file_handle file_;
  std::vector<char> record_;
};

/// The run's one cache.
observation_cache& the_observation_cache();

}  // namespace tarvona
