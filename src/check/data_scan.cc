/*
 * Makes one pass over a raw data file: the header, the variable labels, then each observation
 * through the token reader. Each value is converted with to_number and folded into running means
 * and co-moments. From these it derives standard deviations and correlations, both with divisor n.
 * A bad header, counts below 2, a file too short, an early end or values too large throw
 * check_error naming the file. Value tokens that are not whole numbers are counted, and the first
 * listed_odd_values are kept with their token positions, which token_lines turns into line numbers
 * after the pass.
 */
#include "check/data_scan.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "association/streaming_moments.h"
#include "check/check_error.h"
#include "check/number_token.h"
#include "check/token_lines.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

// A count of 1 takes the singular word, and any other count, 0 included, takes the plural: "1
// observation", "0 variables".
std::string count_text(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

data_scan scan_data_file(const std::string& file_name) {
  data_scan scan;
  scan.file_name = file_name;
  token_reader reader(file_name);
  if (!reader.is_open()) throw check_error("cannot open " + file_name + ": " + std::strerror(errno));
  std::string_view token;
  if (!reader.read(token))
    throw check_error(file_name + ": no header (the numbers of observations and variables)");
  const int observations = to_integer(token);
  if (!reader.read(token)) throw check_error(file_name + ": the header has no number of variables");
  const int variables = to_integer(token);
  if (observations < 2)
    throw check_error(file_name + ": the header announces " +
                      count_text(observations, "observation", "observations") + "; at least 2 are needed");
  if (variables < 2)
    throw check_error(file_name + ": the header announces " + count_text(variables, "variable", "variables") +
                      "; at least 2 are needed");
  const std::string announced = "the " + count_text(observations, "observation", "observations") + " of " +
                                count_text(variables, "variable", "variables") + " its header announces";
  // Every token takes at least one byte and a separator: refuse a file too
  // short for its header before anything is allocated for the counts.
  const long long size = reader.file_size();
  // The token count is the 2 header tokens plus p labels plus n rows of label and p values. For n
  // = 100 and p = 5 that is 2 + 5 + 600 = 607 tokens, so at least 1214 bytes. Long double keeps
  // the product from overflowing int. A negative size skips the test.
  const long double tokens = 2.0L + variables + static_cast<long double>(observations) * (1.0L + variables);
  if (size >= 0 && 2.0L * tokens > static_cast<long double>(size))
    throw check_error(file_name + ": the file is too short to hold " + announced);
  scan.observations = observations;
  scan.variables = variables;

  for (int j = 0; j < variables; ++j) {
    if (!reader.read(token))
      throw check_error(file_name + ": the file ends in the variable labels, before " + announced);
    scan.labels.emplace_back(token);
  }

  const std::size_t p = static_cast<std::size_t>(variables);
  std::vector<double> values(p);
  std::vector<double> next_values(p);
  std::vector<double> means(p, 0.0);
  std::vector<double> comoments(p * p, 0.0);
  std::vector<long long> odd_ordinals;
  // ordinal counts tokens from 0. The header's two and the p labels come first, so after the label
  // increment below, ordinal is the position of each value as it is read.
  long long ordinal = 2 + variables;
  std::string label;
  // Reads an observation's label and then its p values into `into`; number is the observation's
  // 1-based index, used in messages.
  auto read_observation = [&](long long number, double* into) {
    if (!reader.read(token))
      throw check_error(file_name + ": the file ends before observation " + std::to_string(number) +
                        ", short of " + announced);
    label.assign(token);
    ++ordinal;
    for (std::size_t j = 0; j < p; ++j, ++ordinal) {
      if (!reader.read(token)) {
        // The token reader also fails on a last value that runs into the
        // end of the file, as the program's reader does.
        const bool last = number == observations && j + 1 == p;
        throw check_error(file_name + ": the file ends in observation " + std::to_string(number) + " (" +
                          label + "), short of " + announced +
                          (last ? " (tarvona needs a line end or a blank after the last value)" : ""));
      }
      // Every value takes to_number's reading; only tokens that are not whole numbers are noted.
      into[j] = to_number(token);
      if (is_whole_number(token)) continue;
      // The count grows on every odd value, but only the first listed_odd_values are kept; their
      // line is 0 until token_lines fills it in after the pass.
      if (scan.odd_value_count++ < listed_odd_values) {
        scan.first_odd_values.push_back({0, label, scan.labels[j], std::string(token), into[j]});
        odd_ordinals.push_back(ordinal);
      }
    }
  };
  // In pairs and then one, as the correlation pass adds them, so that the
  // co-moments have the same bits.
  long long count = 1;
  // With 5 observations, pairs (1,2) and (3,4) are added here and observation 5 alone below.
  for (; count + 1 <= observations; count += 2) {
    read_observation(count, values.data());
    read_observation(count + 1, next_values.data());
    add_observation_pair(count, variables, values.data(), next_values.data(), means.data(), comoments.data());
  }
  if (count <= observations) {
    read_observation(count, values.data());
    add_observation(count, variables, values.data(), means.data(), comoments.data());
  }
  // Any further token after the last observation marks text after the data.
  scan.text_after_data = reader.read(token);
  scan.means = means;
  // The lines come back in the order of odd_ordinals, which is the order of first_odd_values.
  const std::vector<long long> lines = token_lines(file_name, odd_ordinals);
  for (std::size_t i = 0; i < lines.size(); ++i) scan.first_odd_values[i].line = lines[i];

  // Standard deviations and correlations as the correlation pass forms them
  // from the co-moments (divisor n).
  const double n = static_cast<double>(observations);
  scan.standard_deviations.resize(p);
  for (std::size_t j = 0; j < p; ++j) {
    // The diagonal co-moment over n is the variance; the root is not finite when that co-moment
    // has overflowed.
    const double deviation = std::sqrt(comoments[j * p + j] / n);
    if (!std::isfinite(deviation))
      throw check_error(file_name + ": the values of variable " + scan.labels[j] +
                        " are too large to correlate (tarvona refuses the file)");
    scan.standard_deviations[j] = deviation;
  }
  scan.correlations = Eigen::MatrixXd::Zero(variables, variables);
  for (std::size_t j = 0; j < p; ++j) {
    // Constant variables are skipped, so their rows, columns and diagonal stay 0.
    if (scan.standard_deviations[j] == 0.0) continue;
    // Starting k at j fills one triangle and mirrors it; the k = j entry is then overwritten by an
    // exact 1.
    for (std::size_t k = j; k < p; ++k) {
      if (scan.standard_deviations[k] == 0.0) continue;
      const double covariance = comoments[j * p + k] / n;
      const double r = covariance / (scan.standard_deviations[j] * scan.standard_deviations[k]);
      scan.correlations(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(j)) = r;
      scan.correlations(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)) = r;
    }
    scan.correlations(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(j)) = 1.0;
  }
  return scan;
}

}  // namespace tarvona
