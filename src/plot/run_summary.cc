/*
 * Tells a run's analysis type and whether its rotation fits, from the files alone. kind_of
 * recovers the total behind the eigenvalue table's percentages and compares it with each candidate
 * total, reading the .fce and .cov files when present. summarise_run combines that with the
 * retained-factor count and with rotation_mismatch's check of the rotated pattern against the
 * unrotated one. to_eigenvalue_table checks the .cev shape before anything else uses it.
 */
#include "plot/run_summary.h"

#include <algorithm>
#include <cmath>

#include "plot/plot_error.h"

namespace tarvona::plot {
namespace {

// Files hold 6 significant digits: a total recomputed from two rounded
// values agrees with the true one to about 1e-5.
bool same_total(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b)); }

// The total the table's percentages refer to, from its largest percentage.
std::optional<double> reference_total(const eigenvalue_table& table) {
  // Takes the entry with the largest absolute percentage, which also avoids dividing by a zero
  // percentage; e.g. eigenvalue 3.2 at 40% gives a total of 3.2 / 40 * 100 = 8. All-zero
  // percentages leave the total empty.
  double best = 0.0;
  std::optional<double> total;
  for (std::size_t i = 0; i < table.percents.size(); ++i) {
    if (std::fabs(table.percents[i]) > best) {
      best = std::fabs(table.percents[i]);
      total = table.eigenvalues[i] / table.percents[i] * 100.0;
    }
  }
  return total;
}

analysis_kind kind_of(const run_files& files, const eigenvalue_table& table) {
  const std::optional<double> total = reference_total(table);
  if (!total) return analysis_kind::undetermined;
  const std::size_t n = table.eigenvalues.size();
  // Each candidate is tested independently and counted; a table that matches no total, or more
  // than one, stays undetermined.
  int matches = 0;
  analysis_kind kind = analysis_kind::undetermined;
  // With 10 variables, a total of 10.0003 still matches, since the allowed gap is 1e-4 * 10 =
  // 1e-3.
  if (same_total(*total, static_cast<double>(n))) {
    ++matches;
    kind = analysis_kind::principal_components;
  }
  if (const std::optional<matrix> communalities = files.read("fce");
      communalities && communalities->nrows() == 1 && static_cast<std::size_t>(communalities->ncols()) == n) {
    double sum = 0.0;
    for (int j = 0; j < communalities->ncols(); ++j) sum += communalities->at(0, j);
    if (same_total(*total, sum)) {
      ++matches;
      kind = analysis_kind::principal_factors;
    }
  }
  // Only a square matrix with one row and column per variable is compared by its trace.
  if (const std::optional<matrix> covariance = files.read("cov");
      covariance && covariance->nrows() == covariance->ncols() &&
      static_cast<std::size_t>(covariance->ncols()) == n) {
    if (same_total(*total, covariance->trace())) {
      ++matches;
      kind = analysis_kind::image_factoring;
    }
  }
  return matches == 1 ? kind : analysis_kind::undetermined;
}

// Empty when `rotated` is the rotation of `unrotated`; otherwise the reason it is not.
std::string rotation_mismatch(const matrix& unrotated, const matrix& rotated) {
  // Rows are compared by their labels with the group-break marker stripped, so a marker on either
  // side does not count as a difference.
  if (rotated.nrows() != unrotated.nrows() || rotated.ncols() != unrotated.ncols()) {
    return "its size differs from the unrotated pattern's";
  }
  for (int i = 0; i < rotated.nrows(); ++i) {
    if (plain_label(rotated.getrowlab(i)) != plain_label(unrotated.getrowlab(i))) {
      return "its variables differ from the unrotated pattern's";
    }
    double before = 0.0;
    double after = 0.0;
    for (int j = 0; j < rotated.ncols(); ++j) {
      before += unrotated.at(i, j) * unrotated.at(i, j);
      after += rotated.at(i, j) * rotated.at(i, j);
    }
    // A rotation keeps each row's sum of squared loadings; with the floor of 1, a communality of
    // 0.6 may differ by up to 0.001.
    if (std::fabs(before - after) > 1e-3 * std::max(1.0, before)) {
      return "its communalities differ from the unrotated pattern's";
    }
  }
  return "";
}

}  // namespace

eigenvalue_table to_eigenvalue_table(const matrix& table, const std::string& file_name) {
  // Row 1, the differences, must be present but is not kept.
  if (table.nrows() != 4 || table.ncols() < 1) {
    throw plot_error{file_name + " does not hold an eigenvalue table (4 rows of eigenvalue, difference, " +
                     "percentage and cumulative percentage expected)"};
  }
  eigenvalue_table result;
  for (int j = 0; j < table.ncols(); ++j) {
    result.eigenvalues.push_back(table.at(0, j));
    result.percents.push_back(table.at(2, j));
    result.cumulative.push_back(table.at(3, j));
  }
  return result;
}

std::string run_summary::analysis_text() const {
  std::string text;
  switch (kind) {
    case analysis_kind::principal_components:
      text = "principal components";
      break;
    case analysis_kind::principal_factors:
      text = "iterated principal factors";
      break;
    case analysis_kind::image_factoring:
      text = "image factoring";
      break;
    case analysis_kind::undetermined:
      // Undetermined returns its own full phrase, already capitalised, so the capitalisation below
      // applies only to the named kinds.
      return q_type ? "Q-type run, analysis type not determined" : "Analysis type not determined";
  }
  // In a Q-type run the prefix starts the text, so the kind stays lower-case.
  if (q_type) return "Q-type " + text;
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

run_summary summarise_run(const run_files& files, const std::optional<eigenvalue_table>& table,
                          const std::optional<matrix>& unrotated, const std::optional<matrix>& rotated) {
  run_summary summary;
  summary.q_type = files.q_type();
  if (table) summary.kind = kind_of(files, *table);
  // A one-row .uel file gives the retained count as its column count; failing that, the unrotated
  // pattern's column count; with neither, retained stays 0.
  if (const std::optional<matrix> retained = files.read("uel"); retained && retained->nrows() == 1) {
    summary.retained = retained->ncols();
  } else if (unrotated) {
    summary.retained = unrotated->ncols();
  }
  // rotated stays false whenever the rotated pattern is absent or does not match, and the note
  // then says why, naming the .rev file.
  if (rotated && unrotated) {
    const std::string mismatch = rotation_mismatch(*unrotated, *rotated);
    summary.rotated = mismatch.empty();
    if (!mismatch.empty()) summary.rotation_note = files.path("rev") + " left aside: " + mismatch;
  } else if (rotated) {
    summary.rotation_note = files.path("rev") + " left aside: there is no unrotated pattern to match it";
  }
  return summary;
}

}  // namespace tarvona::plot
