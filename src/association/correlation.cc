#include "association/correlation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "association/exact_comoments.h"
#include "association/image_covariance.h"
#include "association/moment_pipeline.h"
#include "association/moment_rounding.h"
#include "association/pair_sums.h"
#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "matrix/matrix.h"
#include "matrix/memory_limit.h"
#include "text/number_text.h"
#include "matrix/observation_cache.h"
#include "text/observation_text.h"
#include "text/token_reader.h"
#include "run/worker_threads.h"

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

  // Every token takes at least one byte and a separator: a file too short
  // for what its header announces fails in the pass anyway, so refuse it
  // before anything is allocated for the header's counts.
  const long long size = reader.file_size();
  const long double tokens = 2.0L + variables + static_cast<long double>(observations) * (1.0L + variables);
  if (size >= 0 && 2.0L * tokens > static_cast<long double>(size)) fatal_error(bad_data_message, file_name);

  // The sums of the values and of their products are kept exactly, so the
  // results are those of the values as read, rounded once; worker threads
  // add them while this one reads on. They take about 12 doubles for every
  // entry of the correlation matrix, and the rounded correlations one more.
  // What the limit leaves over is for the pairs whose products stray far
  // from their scale and need a whole exact sum. Refused before anything
  // is allocated.
  const long double needed = exact_comoments::bytes_for(variables) +
                             static_cast<long double>(variables) * variables * sizeof(double);
  const long double limit = static_cast<long double>(matrix_memory_limit());
  if (needed > limit) matrix_error("not enough memory for matrix", "");
  const std::size_t overflow_limit = static_cast<std::size_t>((limit - needed) / pair_sums::overflow_bytes);

  matrix deviations(1, variables, 0.0);
  matrix means(1, variables, 0.0);
  for (int j = 0; j < variables; ++j) deviations.setcollab(j, next_token(reader, bad_data_message, file_name));
  matrix correlations(variables, variables, 0.0);
  correlations.copyrlfcl(deviations, -1);
  correlations.copyclfcl(deviations, -1);
  means.copyclfcl(deviations, -1);

  const int threads = worker_threads();
  moment_pipeline pipeline(variables, threads, overflow_limit);
  // A run that computes scores keeps what it reads for the score pass.
  observation_cache& cache = the_observation_cache();
  const bool caching = settings().compute_scores;
  if (caching) cache.start(file_name, settings().base_name + ".obs.partial", variables);
  if (threads < 2) {
    for (int i = 0; i < observations; ++i) {
      const std::string_view label = next_token(reader, bad_data_message, file_name);
      if (caching) cache.add_label(label);
      double* values = pipeline.next_row();
      for (int j = 0; j < variables; ++j) values[j] = to_number(next_token(reader, bad_data_message, file_name));
      if (caching) cache.add_values(values);
      pipeline.commit_row();
    }
  } else {
    // The same tokens and values, converted a chunk at a time on every thread.
    observation_text text(reader, variables, observations, threads);
    const std::size_t row_bytes = static_cast<std::size_t>(variables) * sizeof(double);
    for (int rows = 0;;) {
      if (!text.next(rows)) fatal_error(bad_data_message, file_name);
      if (rows == 0) break;
      for (int row = 0; row < rows; ++row) {
        if (caching) cache.add_label(text.label(row));
        double* values = pipeline.next_row();
        std::memcpy(values, text.values(row), row_bytes);
        if (caching) cache.add_values(values);
        pipeline.commit_row();
      }
    }
  }
  if (caching) cache.finish(observations);
  pipeline.finish();
  if (!pipeline.within_limit()) matrix_error("not enough memory for matrix", "");

  const rounded_moments moments = round_moments(pipeline, static_cast<std::uint32_t>(observations));
  // A value beyond the range of doubles (1e400) would leave infinities and
  // not-a-numbers in every result, which later stages read back as 0: the
  // file is refused instead.
  if (moments.failed == rounded_moments::failure::not_finite) fatal_error(bad_data_message, file_name);
  if (moments.failed == rounded_moments::failure::zero_variance)
    fatal_error("Correlation: a variable has a variance of 0, variable ", deviations.getcollab(moments.variable));
  const std::size_t width = static_cast<std::size_t>(variables);
  for (int j = 0; j < variables; ++j) {
    deviations.at(0, j) = moments.deviations[static_cast<std::size_t>(j)];
    for (int k = 0; k < variables; ++k)
      correlations.at(j, k) = moments.correlations[static_cast<std::size_t>(j) * width + static_cast<std::size_t>(k)];
  }
  for (int j = 0; j < variables; ++j) means.at(0, j) = moments.means[static_cast<std::size_t>(j)];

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
