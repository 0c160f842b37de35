/*
 * Caches parsed observations in a binary file of fixed-size records, one per observation, and
 * reads them back in the same order. start() resets the counters, opens the file with its own 256
 * KiB stdio buffer and sizes one reusable record buffer. Each observation needs add_label() then
 * add_values(): the first fills the record's 16-byte label field, the second copies the values
 * behind it and writes the whole record. finish() closes the file, notes the data file's size and
 * modification time, and keeps the cache only if no write failed and the count matches; covers()
 * later compares against that state, and reader replays the records.
 */
#include "matrix/observation_cache.h"

#include <algorithm>
#include <cstring>

#include "matrix/matrix.h"

namespace tarvona {

namespace {

// A record: the label's length in one byte, the label padded to 15 bytes,
// then the values as the machine stores doubles (the file never leaves the
// run that wrote it).
constexpr std::size_t label_field = 16;

}  // namespace

// Dropping here removes the file when the cache is destroyed; for the_observation_cache that
// happens at program exit.
observation_cache::~observation_cache() { drop(); }

// With 3 variables a record is 16 + 8 * 3 = 40 bytes.
std::size_t observation_cache::record_size() const {
  return label_field + sizeof(double) * static_cast<std::size_t>(variables_);
}

void observation_cache::start(const std::string& data_name, const std::string& cache_name, int variables) {
  drop();
  data_name_ = data_name;
  cache_name_ = cache_name;
  variables_ = variables;
  added_ = 0;
  failed_ = false;
  complete_ = false;
  // 1 << 18 = 262144 bytes; assigned before the stream is opened because setvbuf below hands this
  // memory to the stream.
  buffer_.assign(std::size_t{1} << 18, 0);
  record_.assign(record_size(), 0);
  file_ = open_file(cache_name_, "wb");
  // Without a file, opened_ stays false, so drop() will not remove a file of that name that this
  // cache did not create.
  if (!file_) {
    failed_ = true;
    return;
  }
  opened_ = true;
  std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
}

void observation_cache::write(const void* data, std::size_t size) {
  if (failed_) return;
  // One short write marks the whole cache failed: later writes are skipped and finish() drops the
  // file.
  if (std::fwrite(data, 1, size, file_.get()) != size) failed_ = true;
}

void observation_cache::add_label(std::string_view label) {
  if (failed_ || !file_) return;
  label = label.substr(0, matrix::max_label_size);
  // Clearing the whole field keeps bytes of a longer earlier label out of this record's padding.
  std::fill(record_.begin(), record_.begin() + label_field, '\0');
  record_[0] = static_cast<char>(label.size());
  std::memcpy(record_.data() + 1, label.data(), label.size());
}

void observation_cache::add_values(const double* values) {
  if (failed_ || !file_) return;
  std::memcpy(record_.data() + label_field, values, sizeof(double) * static_cast<std::size_t>(variables_));
  // The record still holds the label from the last add_label(), so calling this twice writes that
  // label twice.
  write(record_.data(), record_.size());
  ++added_;
}

void observation_cache::finish(long long observations) {
  if (!file_) {
    drop();
    return;
  }
  // Releasing first keeps the handle from closing the stream a second time; a failed close counts
  // because buffered records are only written out then.
  if (std::fclose(file_.release()) != 0) failed_ = true;
  data_state_ = state_of(data_name_);
  // For example 999 records added for 1000 announced observations drops the cache.
  if (failed_ || added_ != observations || !data_state_.known) {
    drop();
    return;
  }
  complete_ = true;
}

observation_cache::file_state observation_cache::state_of(const std::string& name) {
  file_state state;
  std::error_code error;
  state.size = std::filesystem::file_size(name, error);
  // Any filesystem error yields the empty state with known false, which finish() treats as
  // unusable.
  if (error) return file_state{};
  state.modified = std::filesystem::last_write_time(name, error);
  if (error) return file_state{};
  state.known = true;
  return state;
}

void observation_cache::drop() {
  file_.reset();
  if (opened_) std::remove(cache_name_.c_str());
  opened_ = false;
  cache_name_.clear();
  complete_ = false;
}

// If the data file cannot be examined now, its empty state differs from the known state stored at
// finish(), so the cache is not used.
bool observation_cache::covers(const std::string& data_name, int variables) const {
  return complete_ && data_name == data_name_ && variables == variables_ && state_of(data_name) == data_state_;
}

observation_cache::reader::reader(const observation_cache& cache)
    : buffer_(std::size_t{1} << 18),
      file_(open_file(cache.cache_name_, "rb")),
      record_(cache.record_size()),
      values_(static_cast<std::size_t>(cache.variables_)),
      variables_(cache.variables_) {
  // Without an open file, is_open() is false and every read() returns false.
  if (file_) std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
}

bool observation_cache::reader::read(cached_observation& observation) {
  if (!file_) return false;
  if (std::fread(record_.data(), 1, record_.size(), file_.get()) != record_.size()) return false;
  // The length byte could hold up to 255; clamping to 15 keeps the view inside the label field.
  const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(record_[0]), label_field - 1);
  std::memcpy(values_.data(), record_.data() + label_field, sizeof(double) * static_cast<std::size_t>(variables_));
  // Both pointers refer to this reader's buffers, which the next read() overwrites.
  observation.label = std::string_view(record_.data() + 1, length);
  observation.values = values_.data();
  return true;
}

observation_cache& the_observation_cache() {
  // Built on first call and destroyed at exit, so its destructor removes any cache file left.
  static observation_cache cache;
  return cache;
}

}  // namespace tarvona
