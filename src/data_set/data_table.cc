/*
 * Turns a raw data file or values in memory into a data_table in one streamed pass. Each
 * observation is written into a row of a pairwise_moment_stream, its minima and maxima are noted,
 * and it is handed to the request's visitor. A second range gets only the rows for which
 * commit_row returns false, and listwise results use that range. take_moments then finishes the
 * stream by the missing method, turns each failure the stream reports into a data_error, and picks
 * the matching moments and ranges. For a file, data_file's constructor reads the header and
 * labels, leaving the reader at the first observation for read.
 */
#include "data_set/data_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "association/exact_moments.h"
#include "association/pairwise_moments.h"
#include "data_set/number_token.h"
#include "data_set/token_lines.h"
#include "text/number_text.h"
#include "run/worker_threads.h"

namespace tarvona {

namespace {

// The singular is chosen only for exactly 1: count_text(0, "observation", "observations") gives "0
// observations", count_text(1, ...) gives "1 observation".
std::string count_text(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The phrase that closes several file errors, e.g. announced_text(5, 3) gives "the 5 observations
// of 3 variables its header announces".
std::string announced_text(long long observations, long long variables) {
  return "the " + count_text(observations, "observation", "observations") + " of " +
         count_text(variables, "variable", "variables") + " its header announces";
}

// The variables a request measures, checked against the table's labels.
std::vector<int> measured_variables(const data_request& request, int variables) {
  std::vector<int> measured = request.variables;
  // An empty request measures every variable, 0 to variables - 1.
  if (measured.empty()) {
    for (int j = 0; j < variables; ++j) measured.push_back(j);
    return measured;
  }
  // Each index must lie in range and exceed the one before it, so a duplicate or descending list
  // such as {0, 2, 2} is refused.
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (measured[i] < 0 || measured[i] >= variables || (i > 0 && measured[i] <= measured[i - 1]))
      throw data_error("the variables to measure must be increasing indices of the data's variables");
  }
  return measured;
}

// Running minima and maxima of the measured variables, beside the exact sums.
struct value_range {
  std::vector<double> minima, maxima;
  // Starting at +HUGE_VAL and -HUGE_VAL lets the first added row replace both; a range that never
  // gets a row keeps these infinities.
  explicit value_range(std::size_t size) : minima(size, HUGE_VAL), maxima(size, -HUGE_VAL) {}
  void add(const double* values) {
    for (std::size_t j = 0; j < minima.size(); ++j) {
      // A NaN never enters the range: comparisons with NaN are false, so std::min and std::max
      // return their first argument, the running value.
      minima[j] = std::min(minima[j], values[j]);
      maxima[j] = std::max(maxima[j], values[j]);
    }
  }
};

bool has_missing(const double* values, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j)
    if (std::isnan(values[j])) return true;
  return false;
}

// `measured` is a place among the measured variables, mapped through table.measured to the file's
// variable and its label.
std::string label_of(const data_table& table, int measured) {
  return table.labels[static_cast<std::size_t>(table.measured[static_cast<std::size_t>(measured)])];
}

// The correlations arrive row-major, entry (j, k) at j * p + k, and are copied into a p x p
// matrix.
void take_rounded(data_table& table, std::vector<double> means, std::vector<double> deviations,
                  const std::vector<double>& correlations) {
  table.means = std::move(means);
  table.standard_deviations = std::move(deviations);
  const Eigen::Index p = static_cast<Eigen::Index>(table.measured.size());
  table.correlations.resize(p, p);
  for (Eigen::Index j = 0; j < p; ++j)
    for (Eigen::Index k = 0; k < p; ++k)
      table.correlations(j, k) = correlations[static_cast<std::size_t>(j * p + k)];
}

// The moments of a finished stream into the table, by the request's
// missing method; `where` starts the messages, `not_finite_text` ends the
// one that names a variable whose values are not finite.
void take_moments(data_table& table, pairwise_moment_stream& stream, value_range& all, value_range& complete,
                  const data_request& request, const std::string& where, const char* not_finite_text) {
  const std::size_t p = table.measured.size();
  missing_values& missing = table.missing;
  missing.method = request.missing;
  missing.any = stream.any_missing();
  const auto not_finite = [&](int variable) {
    return data_error(where + "the values of variable " + label_of(table, variable) + not_finite_text);
  };
  // fiml is refused only when a value is actually missing; without one, every method yields the
  // same moments and goes on.
  if (missing.any && request.missing == missing_method::fiml)
    throw data_error(where +
                     "the missing values (NA) cannot be estimated by fiml yet; use --missing pairwise "
                     "or listwise");
  // Checked before the stream is finished, e.g. "1 of the 50 observations answer every variable;
  // listwise deletion needs at least 2".
  if (missing.any && request.missing == missing_method::listwise) {
    if (stream.complete() < 2)
      throw data_error(where + std::to_string(stream.complete()) + " of the " +
                       std::to_string(stream.observations()) +
                       " observations answer every variable; listwise deletion needs at least 2");
  }
  pairwise_moments_result pairwise = stream.finish_pairwise();
  using failure = pairwise_moments_result::failure;
  // Listwise needs no pair of its own: only the complete observations count.
  const bool listwise = missing.any && request.missing == missing_method::listwise;
  // Under listwise only a not-finite failure stands; the pair failures concern joint answers,
  // which listwise moments do not use.
  if (listwise && pairwise.failed != failure::not_finite) pairwise.failed = failure::none;
  // Every failure other than none throws, so past the switch the pairwise results are usable.
  switch (pairwise.failed) {
    case failure::none:
      break;
    case failure::not_finite:
      throw not_finite(pairwise.first);
    case failure::no_answers:
      throw data_error(where + "variable " + label_of(table, pairwise.first) +
                       " has no answers: every one of its values is NA");
    case failure::few_joint:
      throw data_error(
          where + "variables " + label_of(table, pairwise.first) + " and " +
          label_of(table, pairwise.second) + " are both answered by " + std::to_string(pairwise.joint) +
          (pairwise.joint == 1 ? " observation" : " observations") + "; their correlation needs at least 3");
    case failure::constant_joint:
      throw data_error(where + "variable " + label_of(table, pairwise.first) + " has the same value in all " +
                       std::to_string(pairwise.joint) + " observations that also answer " +
                       label_of(table, pairwise.second) + "; their correlation is not defined");
  }
  // The counts of missing cells, complete observations and pairs are kept under either method.
  missing.cells = pairwise.missing;
  missing.complete = pairwise.complete;
  missing.observations = pairwise.observations;
  const Eigen::Index size = static_cast<Eigen::Index>(p);
  missing.pair_counts.resize(size, size);
  for (Eigen::Index j = 0; j < size; ++j)
    for (Eigen::Index k = 0; k < size; ++k)
      missing.pair_counts(j, k) = pairwise.pair_counts[static_cast<std::size_t>(j * size + k)];
  // Listwise takes moments, ranges and the observation count from the complete observations only,
  // and leaves covariances empty.
  if (listwise) {
    exact_moments_result moments = stream.finish_listwise();
    if (moments.not_finite >= 0) throw not_finite(moments.not_finite);
    table.observations = static_cast<int>(stream.complete());
    table.minima = std::move(complete.minima);
    table.maxima = std::move(complete.maxima);
    take_rounded(table, std::move(moments.means), std::move(moments.deviations), moments.correlations);
    return;
  }
  // Pairwise covariances are kept only when a value is missing, copied row-major like the
  // correlations.
  if (missing.any) {
    missing.covariances.resize(size, size);
    for (Eigen::Index j = 0; j < size; ++j)
      for (Eigen::Index k = 0; k < size; ++k)
        missing.covariances(j, k) = pairwise.covariances[static_cast<std::size_t>(j * size + k)];
  }
  // Pairwise, or data with nothing missing, use the ranges over all observations.
  table.minima = std::move(all.minima);
  table.maxima = std::move(all.maxima);
  take_rounded(table, std::move(pairwise.means), std::move(pairwise.deviations), pairwise.correlations);
}

// Whether the request's visitor sees an observation: under listwise only
// the complete ones, as the moments do.
bool visits(const data_request& request, const double* row, std::size_t count) {
  // True except under listwise for a row holding a NaN, matching the rows the listwise moments
  // use.
  return request.missing != missing_method::listwise || !has_missing(row, count);
}

// Refuses an observation with a missing value when the request says so.
void check_missing_allowed(const data_request& request, const double* row, std::size_t count,
                           const std::string& where, long long number, std::string_view label) {
  // With no refusal reason, or a row without NaN, nothing is checked; `number` counts observations
  // from 1 in the message.
  if (request.missing_refused.empty() || !has_missing(row, count)) return;
  throw data_error(where + "observation " + std::to_string(number) + " (" + std::string(label) +
                   ") has a missing value (NA); " + request.missing_refused);
}

int stream_threads(const data_request& request) {
  // A request with threads 0 or below takes worker_threads().
  return request.threads > 0 ? request.threads : worker_threads();
}

}  // namespace

const char* missing_method_name(missing_method method) {
  // pairwise breaks out to the final return, which also answers any value the switch does not
  // handle.
  switch (method) {
    case missing_method::listwise:
      return "listwise";
    case missing_method::fiml:
      return "fiml";
    case missing_method::pairwise:
      break;
  }
  return "pairwise";
}

bool parse_missing_method(const std::string& name, missing_method& method) {
  // Names must match exactly; on false `method` is left as it was.
  for (missing_method each : {missing_method::pairwise, missing_method::listwise, missing_method::fiml}) {
    if (name != missing_method_name(each)) continue;
    method = each;
    return true;
  }
  return false;
}

long long missing_values::smallest_pair_count() const {
  // An empty matrix gives 0 instead of calling minCoeff or maxCoeff on no entries.
  return pair_counts.size() ? pair_counts.minCoeff() : 0;
}
long long missing_values::largest_pair_count() const {
  return pair_counts.size() ? pair_counts.maxCoeff() : 0;
}

data_file::data_file(const std::string& file_name) : reader_(file_name) {
  table_.file_name = file_name;
  if (!reader_.is_open()) throw data_error("cannot open " + file_name + ": " + std::strerror(errno));
  std::string_view token;
  if (!reader_.read(token))
    throw data_error(file_name + ": no header (the numbers of observations and variables)");
  const int observations = to_integer(token);
  if (!reader_.read(token)) throw data_error(file_name + ": the header has no number of variables");
  const int variables = to_integer(token);
  if (observations < 2)
    throw data_error(file_name + ": the header announces " +
                     count_text(observations, "observation", "observations") + "; at least 2 are needed");
  if (variables < 2)
    throw data_error(file_name + ": the header announces " + count_text(variables, "variable", "variables") +
                     "; at least 2 are needed");
  // Every token takes at least one byte and a separator: refuse a file too
  // short for its header before anything is allocated for the counts.
  const long long size = reader_.file_size();
  // Tokens are the 2 header numbers, the labels and, per observation, a label and its values; each
  // needs at least 2 bytes. With 2 observations of 2 variables that is 2 + 2 + 2 * 3 = 10 tokens,
  // so at least 20 bytes. long double keeps the product from overflowing int, and a negative size
  // skips the check.
  const long double tokens = 2.0L + variables + static_cast<long double>(observations) * (1.0L + variables);
  if (size >= 0 && 2.0L * tokens > static_cast<long double>(size))
    throw data_error(file_name + ": the file is too short to hold " +
                     announced_text(observations, variables));
  // The counts are stored only after they pass the checks above.
  table_.observations = observations;
  table_.variables = variables;
  for (int j = 0; j < variables; ++j) {
    if (!reader_.read(token))
      throw data_error(file_name + ": the file ends in the variable labels, before " +
                       announced_text(observations, variables));
    table_.labels.emplace_back(token);
  }
}

data_table data_file::read(const data_request& request) {
  data_table& table = table_;
  const std::string& file_name = table.file_name;
  // Requested indices are checked against the header's number of variables.
  table.measured = measured_variables(request, table.variables);
  const std::string announced = announced_text(table.observations, table.variables);
  const int variables = table.variables;
  const std::size_t p = table.measured.size();
  // Per variable of the file: its place among the measured values, or -1.
  std::vector<int> slot(static_cast<std::size_t>(variables), -1);
  for (std::size_t i = 0; i < p; ++i) slot[static_cast<std::size_t>(table.measured[i])] = static_cast<int>(i);

  pairwise_moment_stream stream(static_cast<int>(p), stream_threads(request));
  value_range range(p);
  value_range complete_range(p);
  std::vector<long long> odd_ordinals;
  // Counts tokens from 0 as token_lines does: 0 and 1 are the header, then the labels, so the
  // first label is token 2 + variables. After the increment below, ordinal is the token number of
  // the value being read.
  long long ordinal = 2 + variables;
  std::string label;
  std::string_view token;
  for (long long number = 1; number <= table.observations; ++number) {
    if (!reader_.read(token))
      throw data_error(file_name + ": the file ends before observation " + std::to_string(number) +
                       ", short of " + announced);
    label.assign(token);
    ++ordinal;
    double* row = stream.next_row();
    for (int j = 0; j < variables; ++j, ++ordinal) {
      if (!reader_.read(token)) {
        // The token reader also fails on a last value that runs into the
        // end of the file, as the program's reader does.
        const bool last = number == table.observations && j + 1 == variables;
        throw data_error(file_name + ": the file ends in observation " + std::to_string(number) + " (" +
                         label + "), short of " + announced +
                         (last ? " (tarvona needs a line end or a blank after the last value)" : ""));
      }
      // Every token, measured or not, is converted; NA becomes NaN only in a measured slot.
      const bool missing = token == "NA";
      const double value = to_number(token);
      if (slot[static_cast<std::size_t>(j)] >= 0)
        row[slot[static_cast<std::size_t>(j)]] = missing ? std::numeric_limits<double>::quiet_NaN() : value;
      // NA is listed too: the program itself reads it as 0.
      if (is_whole_number(token)) continue;
      // Odd values are counted over all variables; only the first listed_odd_values are kept, each
      // with its ordinal for the line lookup.
      if (table.odd_value_count++ < listed_odd_values) {
        table.first_odd_values.push_back(
            {0, label, table.labels[static_cast<std::size_t>(j)], std::string(token), value});
        odd_ordinals.push_back(ordinal);
      }
    }
    // The range takes the row before the missing check, which may throw for this observation.
    range.add(row);
    check_missing_allowed(request, row, p, file_name + ": ", number, label);
    if (request.visitor && visits(request, row, p)) request.visitor->visit(label, row);
    // Only rows for which commit_row returns false feed complete_range, the ranges used under
    // listwise.
    if (!stream.commit_row()) complete_range.add(row);
  }
  // One more read: any token past the announced observations sets text_after_data.
  table.text_after_data = reader_.read(token);
  take_moments(table, stream, range, complete_range, request, file_name + ": ",
               " are too large to correlate (tarvona refuses the file)");
  // A second pass over the file is made only to place the kept odd values; lines and
  // first_odd_values grow together, so their indices match.
  const std::vector<long long> lines = token_lines(file_name, odd_ordinals);
  for (std::size_t i = 0; i < lines.size(); ++i) table.first_odd_values[i].line = lines[i];
  // `table` aliases table_, so the move leaves the data_file's own table moved-from, and read
  // serves one call.
  return std::move(table);
}

data_table read_data_file(const std::string& file_name, const data_request& request) {
  // The data_file is a temporary: header, labels and observations are read in one call.
  return data_file(file_name).read(request);
}

std::string observation_label(const data_in_memory& data, long long observation) {
  // Labels are indexed from 0; without them the number is observation + 1.
  if (!data.observation_labels.empty()) return data.observation_labels[static_cast<std::size_t>(observation)];
  return std::to_string(observation + 1);
}

data_table read_data_in_memory(const data_in_memory& data, const data_request& request) {
  if (data.observations < 2)
    throw data_error(count_text(data.observations, "observation", "observations") +
                     "; at least 2 are needed");
  if (data.variables < 2)
    throw data_error(count_text(data.variables, "variable", "variables") + "; at least 2 are needed");
  // table.observations is an int, so the cast below stays in range only after this check.
  if (data.observations > 2147483647LL) throw data_error("more than 2147483647 observations");
  if (data.labels.size() != static_cast<std::size_t>(data.variables))
    throw data_error(count_text(static_cast<long long>(data.labels.size()), "label", "labels") + " for " +
                     count_text(data.variables, "variable", "variables"));
  // Observation labels are either absent or exactly one per observation.
  if (!data.observation_labels.empty() &&
      data.observation_labels.size() != static_cast<std::size_t>(data.observations))
    throw data_error(count_text(static_cast<long long>(data.observation_labels.size()), "observation label",
                                "observation labels") +
                     " for " + count_text(data.observations, "observation", "observations"));
  data_table table;
  table.observations = static_cast<int>(data.observations);
  table.variables = data.variables;
  table.labels = data.labels;
  table.measured = measured_variables(request, data.variables);
  const std::size_t p = table.measured.size();
  pairwise_moment_stream stream(static_cast<int>(p), stream_threads(request));
  value_range range(p);
  value_range complete_range(p);
  std::string label;
  for (long long i = 0; i < data.observations; ++i) {
    double* row = stream.next_row();
    // Only the measured variables are gathered, through data.at and its strides, into the row.
    for (std::size_t j = 0; j < p; ++j) row[j] = data.at(i, table.measured[j]);
    range.add(row);
    // The has_missing test comes first so the observation's label string is built only for a row
    // that will be refused.
    if (!request.missing_refused.empty() && has_missing(row, p))
      check_missing_allowed(request, row, p, "", i + 1, observation_label(data, i));
    if (request.visitor && visits(request, row, p)) {
      // The label is built only for rows the visitor sees.
      label = observation_label(data, i);
      request.visitor->visit(label, row);
    }
    if (!stream.commit_row()) complete_range.add(row);
  }
  // An empty `where` makes the messages begin with the variable text itself.
  take_moments(table, stream, range, complete_range, request, "", " are not all finite numbers");
  return table;
}

}  // namespace tarvona
