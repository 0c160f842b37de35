/*
 * Reads one shard of a data set in the matrix file layout and reduces it to partial moments
 * without keeping the observations. The two header counts are checked and then the labels are
 * read. Each observation's values are written into the row that moment_stream hands out, and
 * committed one row at a time; finish_partial then joins the sums with the labels. Every refusal
 * goes through refuse, which puts the file name before the message and throws
 * partial_moments_error.
 */
#include "moments/shard_moments.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "association/exact_moments.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

[[noreturn]] void refuse(const std::string& file_name, const std::string& message) {
  throw partial_moments_error(file_name + ": " + message);
}

}  // namespace

partial_moments read_shard(const std::string& file_name) {
  token_reader reader(file_name);
  if (!reader.is_open()) throw partial_moments_error("cannot open " + file_name + ": " + std::strerror(errno));
  std::string_view token;
  const char* layout =
      "not a data set (the numbers of observations and variables, the variables' labels, then each "
      "observation's label and values)";
  if (!reader.read(token)) refuse(file_name, layout);
  const long long observations = to_integer(token);
  if (!reader.read(token)) refuse(file_name, layout);
  const int variables = to_integer(token);
  // Zero observations is accepted and gives empty sums; a header with no variables is refused.
  if (observations < 0 || variables < 1) refuse(file_name, layout);
  // Every label takes a byte and a separator: refuse a header that asks for
  // more variables than the file could hold before anything is allocated.
  const long long size = reader.file_size();
  // A negative size means the size is unknown, and then this check is skipped. A 10-byte file that
  // claims 6 variables would need at least 12 bytes, so it is refused; the product is taken in
  // long double.
  if (size >= 0 && 2.0L * variables > static_cast<long double>(size)) refuse(file_name, "it ends inside the labels");
  std::vector<std::string> labels;
  for (int j = 0; j < variables; ++j) {
    if (!reader.read(token)) refuse(file_name, "it ends inside the labels");
    labels.emplace_back(token);
  }
  moment_stream stream(variables);
  for (long long i = 0; i < observations; ++i) {
    // The first token of an observation is its label, which is read and dropped; only the values
    // after it reach the sums.
    bool whole = reader.read(token);
    // The row is committed only after every value has been read, so an observation that is cut
    // short never enters the sums.
    double* values = stream.next_row();
    for (int j = 0; whole && j < variables; ++j) {
      whole = reader.read(token);
      if (whole) values[j] = to_number(token);
    }
    if (!whole)
      refuse(file_name, "it ends inside observation " + std::to_string(i + 1) + " of " + std::to_string(observations));
    stream.commit_row();
  }
  partial_moments moments = stream.finish_partial(std::move(labels));
  // Finiteness is checked per variable after all rows are in, so the first overflowing variable in
  // label order is the one named.
  for (int j = 0; j < variables; ++j) {
    if (!moments.finite(j))
      refuse(file_name, "a value of " + moments.labels()[static_cast<std::size_t>(j)] +
                            " is beyond the range of doubles");
  }
  return moments;
}

}  // namespace tarvona
