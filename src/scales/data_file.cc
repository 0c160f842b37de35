/*
 * Reads a raw data file token by token. The constructor checks the header counts against the
 * file's size and reads the variable labels. want fills slot_, which tells read where each
 * variable's value goes, and each read call takes one observation's label and all of its values.
 * Until want is called every slot is -1, so read converts nothing.
 */
#include "scales/data_file.h"

#include <cerrno>
#include <cstring>

#include "scales/scales_error.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

std::string count_text(long long count, const char* one, const char* many) {
  // Only a count of exactly 1 takes the singular, so 0 gives "0 observations".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

data_file::data_file(const std::string& file_name) : file_name_(file_name), reader_(file_name) {
  // errno is read at once after the failed open, before anything else can change it.
  if (!reader_.is_open()) throw scales_error("cannot open " + file_name + ": " + std::strerror(errno));
  std::string_view token;
  if (!reader_.read(token))
    throw scales_error(file_name + ": no header (the numbers of observations and variables)");
  const int observations = to_integer(token);
  if (!reader_.read(token)) throw scales_error(file_name + ": the header has no number of variables");
  const int variables = to_integer(token);
  if (observations < 2)
    throw scales_error(file_name + ": the header announces " +
                       count_text(observations, "observation", "observations") + "; at least 2 are needed");
  if (variables < 2)
    throw scales_error(file_name + ": the header announces " +
                       count_text(variables, "variable", "variables") + "; at least 2 are needed");
  // Every token takes at least one byte and a separator: a file too short for
  // its header is refused before anything is allocated for the counts.
  const long long size = reader_.file_size();
  // The fewest tokens the header implies: two counts, the labels, then per observation a label and
  // one value per variable. long double keeps the product from overflowing int; 3 observations of
  // 4 variables need 2 + 4 + 15 = 21 tokens, so a file under 42 bytes is refused.
  const long double tokens = 2.0L + variables + static_cast<long double>(observations) * (1.0L + variables);
  // A negative size, when the reader cannot tell it, skips this check.
  if (size >= 0 && 2.0L * tokens > static_cast<long double>(size))
    throw scales_error(file_name + ": the file is too short to hold the " +
                       count_text(observations, "observation", "observations") + " of " +
                       count_text(variables, "variable", "variables") + " its header announces");
  observations_ = observations;
  for (int j = 0; j < variables; ++j) {
    if (!reader_.read(token)) throw scales_error(file_name + ": the file ends in the variable labels");
    labels_.emplace_back(token);
  }
  slot_.assign(labels_.size(), -1);
}

void data_file::want(const std::vector<int>& variables) {
  // Variables not listed stay at -1 and are passed over; a variable listed twice keeps its later
  // place. Every index must lie within labels().
  slot_.assign(labels_.size(), -1);
  for (std::size_t i = 0; i < variables.size(); ++i)
    slot_[static_cast<std::size_t>(variables[i])] = static_cast<int>(i);
}

void data_file::read(std::string& label, double* values) {
  // read_ counts from 1, so the message names the observation that ran short.
  ++read_;
  auto short_file = [&] {
    return scales_error(file_name_ + ": the file ends in observation " + std::to_string(read_) +
                        ", short of the " + count_text(observations_, "observation", "observations") +
                        " its header announces");
  };
  std::string_view token;
  if (!reader_.read(token)) throw short_file();
  label.assign(token);
  // Every variable's token is consumed, wanted or not, so the next call starts at the next
  // observation's label.
  for (const int slot : slot_) {
    if (!reader_.read(token)) throw short_file();
    if (slot >= 0) values[slot] = to_number(token);
  }
}

}  // namespace tarvona
