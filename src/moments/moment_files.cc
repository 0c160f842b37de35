/*
 * Moves partial moments between files and turns them into the program's result files. Partial
 * moments are written as their byte form through write_whole_file, and read back whole and decoded
 * with from_bytes. merge_partial_files reads the named files in turn and folds each into the
 * first, but only after checking that their labels agree. write_moment_files checks the merged
 * sums, finishes them and writes the correlation, mean and deviation matrices. Every refusal
 * surfaces as partial_moments_error, with the file name in front wherever one file is to blame.
 */
#include "moments/moment_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "matrix/matrix.h"
#include "text/replaced_file.h"

namespace tarvona {

void write_partial_file(const partial_moments& moments, const std::string& file_name) {
  std::string error;
  // A false return becomes partial_moments_error, carrying the message that write_whole_file left
  // in `error`.
  if (!write_whole_file(file_name, moments.to_bytes(), &error)) throw partial_moments_error(error);
}

partial_moments read_partial_file(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  // errno is read straight after the failed open, before any other call can change it.
  if (!in) throw partial_moments_error("cannot open " + file_name + ": " + std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only bad() marks a failed read here; reaching the end of the file is the expected way out of
  // the copy.
  if (in.bad()) throw partial_moments_error("cannot read " + file_name);
  try {
    return partial_moments::from_bytes(bytes.view());
  } catch (const partial_moments_error& error) {
    // The decoder's message is thrown again with the file name in front, so that in a merge the
    // broken shard is the one named.
    throw partial_moments_error(file_name + ": " + error.what());
  }
}

partial_moments merge_partial_files(const std::vector<std::string>& file_names) {
  // At least one file name is a precondition, since front() of an empty vector has nothing to
  // give.
  partial_moments merged = read_partial_file(file_names.front());
  for (std::size_t i = 1; i < file_names.size(); ++i) {
    const partial_moments shard = read_partial_file(file_names[i]);
    // Each shard is compared with the running merge, whose labels are the first file's; a nonempty
    // difference stops the merge before that shard's sums are added.
    const std::string difference = label_difference(merged, shard);
    if (!difference.empty())
      throw partial_moments_error(file_names[i] + ": " + difference + " as in " + file_names.front());
    merged.merge(shard);
  }
  return merged;
}

void write_moment_files(const partial_moments& moments, const std::string& base) {
  const int variables = moments.variables();
  // The count and variable checks come before finish(), so sums the program would refuse are never
  // finished.
  if (moments.count() < 2)
    throw partial_moments_error(std::to_string(moments.count()) + " observations; tarvona needs at least 2");
  if (variables < 2) throw partial_moments_error("1 variable; tarvona needs at least 2");
  const exact_moments_result result = moments.finish();
  const std::vector<std::string>& labels = moments.labels();
  // not_finite is the index of a variable whose values overflowed, or negative when none did;
  // constant may list several zero-variance variables, but only the first is named.
  if (result.not_finite >= 0)
    throw partial_moments_error("a value of " + labels[static_cast<std::size_t>(result.not_finite)] +
                                " is beyond the range of doubles");
  if (!result.constant.empty())
    throw partial_moments_error("variable " + labels[static_cast<std::size_t>(result.constant.front())] +
                                " has a variance of 0; tarvona refuses a constant variable");

  // Labelled as the correlation pass labels them: the variables' labels on
  // the columns, "r1" on the one row of the means and deviations.
  matrix deviations(1, variables, 0.0);
  matrix means(1, variables, 0.0);
  for (int j = 0; j < variables; ++j) deviations.setcollab(j, labels[static_cast<std::size_t>(j)]);
  matrix correlations(variables, variables, 0.0);
  correlations.copyrlfcl(deviations, -1);
  correlations.copyclfcl(deviations, -1);
  means.copyclfcl(deviations, -1);
  // result.correlations is row-major with `width` entries a row: with 3 variables, entry (1, 2)
  // sits at 1 * 3 + 2 = 5.
  const std::size_t width = static_cast<std::size_t>(variables);
  for (int j = 0; j < variables; ++j) {
    const std::size_t row = static_cast<std::size_t>(j);
    means.at(0, j) = result.means[row];
    deviations.at(0, j) = result.deviations[row];
    for (int k = 0; k < variables; ++k) correlations.at(j, k) = result.correlations[row * width + static_cast<std::size_t>(k)];
  }
  correlations.write_file(base + ".cor");
  means.write_file(base + ".mns");
  deviations.write_file(base + ".sig");
}

}  // namespace tarvona
