/*
 * Feeds observations, one row at a time or strided from memory, into a moment_pipeline while
 * counting them. It then either rounds the pipeline's exact sums into an exact_moments_result, or
 * keeps them unrounded as one shard's partial_moments. The constructor sizes the pipeline against
 * the matrix memory limit. finish and finish_partial each close the pipeline first and check that
 * its sums stayed within that limit. exact_moments is such a stream used once over an in-memory
 * array.
 */
#include "association/exact_moments.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "association/exact_comoments.h"
#include "association/moment_rounding.h"
#include "association/partial_moments.h"
#include "association/pair_sums.h"
#include "matrix/memory_limit.h"
#include "run/fatal_error.h"
#include "matrix/matrix.h"

namespace tarvona {

moment_stream::moment_stream(int variables, int threads) : variables_(variables), threads_(threads) {
  // The same budget as the program's pass: the pairs' windows first, what
  // is left for pairs whose products stray from their scale.
  const long double needed = exact_comoments::bytes_for(variables) +
                             static_cast<long double>(variables) * variables * sizeof(double);
  const long double limit = static_cast<long double>(matrix_memory_limit());
  if (needed > limit) matrix_error("not enough memory for matrix", "");
  // Whatever the windows and the matrix leave is turned into a count of pairs that may each need a
  // whole exact_sum; the pipeline divides that count evenly among its shares.
  const std::size_t overflow_limit = static_cast<std::size_t>((limit - needed) / pair_sums::overflow_bytes);
  pipeline_ = std::make_unique<moment_pipeline>(variables, threads, overflow_limit);
}

void moment_stream::add_values(const double* values, long long observations, std::ptrdiff_t row_stride,
                               std::ptrdiff_t column_stride) {
  for (long long i = 0; i < observations; ++i) {
    double* row = next_row();
    const double* source = values + i * row_stride;
    // Gathers one observation through both strides into the pipeline's row, so a row-major array
    // passes column_stride 1 and a column-major one row_stride 1.
    for (int j = 0; j < variables_; ++j) row[j] = source[j * column_stride];
    commit_row();
  }
}

exact_moments_result moment_stream::finish() {
  pipeline_->finish();
  // Checked only after finish, since only then has every batch been added; a share past its
  // overflow allowance leaves sums that are not whole.
  if (!pipeline_->within_limit()) matrix_error("not enough memory for matrix", "");
  // The sums of the values are exact for up to 2^32 - 1 observations.
  if (observations_ > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("too many observations: at most 4294967295 can be added");
  return moments_result(
      round_moments(*pipeline_, static_cast<std::uint32_t>(observations_), true, /*constants_allowed=*/true,
                    threads_),
      observations_);
}

exact_moments_result moments_result(rounded_moments moments, long long observations) {
  exact_moments_result result;
  result.observations = observations;
  // On a value that is not finite, only the observation count and the first such variable's index
  // are filled in; means, deviations and correlations stay empty.
  if (moments.failed == rounded_moments::failure::not_finite) {
    result.not_finite = moments.variable;
    return result;
  }
  result.means = std::move(moments.means);
  result.deviations = std::move(moments.deviations);
  result.correlations = std::move(moments.correlations);
  result.constant = std::move(moments.constant);
  return result;
}

partial_moments moment_stream::finish_partial(std::vector<std::string> labels) {
  pipeline_->finish();
  if (!pipeline_->within_limit()) matrix_error("not enough memory for matrix", "");
  // The sums of one stream hold up to 2^32 - 1 observations; merged shards
  // may hold more.
  if (observations_ > std::numeric_limits<std::uint32_t>::max())
    throw partial_moments_error("more than 4294967295 observations in one shard");
  return partial_moments(*pipeline_, static_cast<std::uint64_t>(observations_), std::move(labels));
}

exact_moments_result exact_moments(const double* values, long long observations, int variables,
                                   std::ptrdiff_t row_stride, std::ptrdiff_t column_stride, int threads) {
  moment_stream stream(variables, threads);
  stream.add_values(values, observations, row_stride, column_stride);
  return stream.finish();
}

}  // namespace tarvona
