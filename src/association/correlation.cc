#include "association/correlation.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "association/exact_means.h"
#include "association/image_covariance.h"
#include "association/streaming_moments.h"
#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "matrix/matrix.h"
#include "text/number_text.h"
#include "matrix/observation_cache.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

constexpr const char* bad_data_message = "Correlation: error in raw data file";

/// The next token of the raw data file, or the end of the run with `message`.
std::string_view next_token(token_reader& reader, const char* message, const std::string& file_name) {
  std::string_view token;
  if (!reader.read(token)) fatal_error(message, file_name);
  return token;
}

}  // namespace

void compute_correlations() {
  const std::string file_name = result_file("dat");
  token_reader reader(file_name);
  if (!reader.is_open()) fatal_error("Correlation: cannot open raw data file", file_name);
  const int observations = to_integer(next_token(reader, "Correlation: error raw data file", file_name));
  const int variables = to_integer(next_token(reader, "Correlation: error raw data file", file_name));
  if (observations < 2) fatal_error("Correlation: too few subjects", "");
  if (variables < 2) fatal_error("Correlation: too few variables", "");
  con() << "Note: The raw data file has " << observations << " subjects and " << variables << " variables.";
  con().end_line();

  // During the pass the standard deviation row holds the observation being
  // read, the means row the running means and the correlation matrix the
  // co-moments in its upper triangle.
  // Every token takes at least one byte and a separator: a file too short
  // for what its header announces fails in the pass anyway, so refuse it
  // before anything is allocated for the header's counts.
  const long long size = reader.file_size();
  const long double tokens = 2.0L + variables + static_cast<long double>(observations) * (1.0L + variables);
  if (size >= 0 && 2.0L * tokens > static_cast<long double>(size)) fatal_error(bad_data_message, file_name);
  matrix deviations(1, variables, 0.0);
  matrix means(1, variables, 0.0);
  for (int j = 0; j < variables; ++j) deviations.setcollab(j, next_token(reader, bad_data_message, file_name));
  matrix correlations(variables, variables, 0.0);
  correlations.copyrlfcl(deviations, -1);
  correlations.copyclfcl(deviations, -1);
  means.copyclfcl(deviations, -1);

  // The running means serve the co-moment update only; the means written
  // are the exact sums of the values as read divided by n, rounded once.
  exact_means exact(variables);

  double* values = deviations.row(0);
  double* running_means = means.row(0);
  double* comoments = correlations.row(0);
  // Observations go in two at a time (add_observation_pair); reading the
  // second before the first is added changes nothing that shows, since a
  // failed read ends the run before any result is written.
  std::vector<double> next_observation(static_cast<std::size_t>(variables));
  double* next_values = next_observation.data();
  // A run that computes scores keeps what it reads for the score pass.
  observation_cache& cache = the_observation_cache();
  const bool caching = settings().compute_scores;
  if (caching) cache.start(file_name, settings().base_name + ".obs.partial", variables);
  auto read_observation = [&](double* into) {
    const std::string_view label = next_token(reader, bad_data_message, file_name);
    if (caching) cache.add_label(label);
    for (int j = 0; j < variables; ++j) into[j] = to_number(next_token(reader, bad_data_message, file_name));
    if (caching) cache.add_values(into);
  };
  long long count = 1;
  for (; count + 1 <= observations; count += 2) {
    read_observation(values);
    read_observation(next_values);
    exact.add_pair(values, next_values);
    add_observation_pair(count, variables, values, next_values, running_means, comoments);
  }
  if (count <= observations) {
    read_observation(values);
    exact.add(values);
    add_observation(count, variables, values, running_means, comoments);
  }
  if (caching) cache.finish(observations);

  const double n = static_cast<double>(observations);
  for (int j = 0; j < variables; ++j) values[j] = std::sqrt(correlations.at(j, j) / n);
  for (int j = 0; j < variables; ++j) {
    if (values[j] == 0.0) fatal_error("Correlation: a variable has a variance of 0, variable ", deviations.getcollab(j));
    // A value beyond the range of doubles (1e400) or one whose squares
    // overflow would leave infinities and not-a-numbers in every result,
    // which later stages read back as 0: refuse the file instead.
    if (!std::isfinite(values[j])) fatal_error(bad_data_message, file_name);
  }
  // Entry (j, k) with k >= j still holds its co-moment when it is read, so
  // the matrix turns into correlations in place.
  for (int j = 0; j < variables; ++j) {
    for (int k = j; k < variables; ++k) {
      const double covariance = correlations.at(j, k) / n;
      const double r = covariance / (values[j] * values[k]);
      correlations.at(k, j) = r;
      correlations.at(j, k) = r;
    }
    correlations.at(j, j) = 1.0;
  }

  for (int j = 0; j < variables; ++j) running_means[j] = exact.mean(j);

  correlations.write_file(result_file("cor"));
  means.write_file(result_file("mns"));
  deviations.write_file(result_file("sig"));
}

void build_association_matrices() {
  compute_correlations();
  con() << "Correlation matrix created.";
  con().end_line();
  if (settings().analysis_type == 'I') {
    compute_image_covariance();
    con() << "Image covariance matrix created.";
    con().end_line();
  }
}

}  // namespace tarvona
