/*
 * Turns a data set's missing-value record into the outputs the analyses report: a labelled
 * pairwise-count matrix file, a JSON record and a one-line summary. smooth_pairwise_correlations
 * applies smooth_correlations only to pairwise correlation matrices. The `smoothed` flag it
 * returns is what missing_json and missing_summary_line later report.
 */
#include "polychoric/missing_answers.h"

#include "matrix/matrix.h"
#include "polychoric/correlation_smoothing.h"

namespace tarvona {

bool smooth_pairwise_correlations(Eigen::MatrixXd& r, const missing_values& missing) {
  // Listwise deletion and data without missing values are never smoothed.
  if (!missing.any || missing.method != missing_method::pairwise) return false;
  const Eigen::Index p = r.rows();
  // Eigen stores r column-major while smooth_correlations reads row-major. The copy is still right
  // because a correlation matrix is symmetric, and the Map below writes it back column-major.
  std::vector<double> values(r.data(), r.data() + p * p);
  if (!smooth_correlations(values, static_cast<int>(p))) return false;
  r = Eigen::Map<const Eigen::MatrixXd>(values.data(), p, p);
  return true;
}

void write_pair_count_file(const missing_values& missing, const std::vector<std::string>& labels,
                           const std::string& file_name) {
  const int p = static_cast<int>(labels.size());
  matrix out(p, p);
  for (int j = 0; j < p; ++j) {
    out.setrowlab(j, labels[static_cast<std::size_t>(j)]);
    out.setcollab(j, labels[static_cast<std::size_t>(j)]);
    for (int k = 0; k < p; ++k) out.at(j, k) = static_cast<double>(missing.pair_counts(j, k));
  }
  out.write_file(file_name);
}

nlohmann::ordered_json missing_json(const missing_values& missing, const std::vector<std::string>& labels,
                                    bool smoothed) {
  using json = nlohmann::ordered_json;
  json cells = json::object();
  json counts = json::array();
  for (std::size_t j = 0; j < labels.size(); ++j) {
    // When no per-variable cell counts exist, each label gets 0.
    cells[labels[j]] = missing.cells.empty() ? 0 : missing.cells[j];
    json row = json::array();
    for (std::size_t k = 0; k < labels.size(); ++k)
      row.push_back(missing.pair_counts(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)));
    counts.push_back(row);
  }
  json record;
  record["method"] = missing_method_name(missing.method);
  record["cells"] = cells;
  record["complete"] = missing.complete;
  record["pairwise_n"] = {{"matrix", counts},
                          {"smallest", missing.smallest_pair_count()},
                          {"largest", missing.largest_pair_count()}};
  record["smoothed"] = smoothed;
  return record;
}

std::string missing_summary_line(const missing_values& missing, bool smoothed) {
  // Returns the empty string when nothing was missing, so the caller can leave the line out.
  if (!missing.any) return "";
  long long cells = 0;
  // Sums the missing cells over all variables; the wording below switches between "1 cell" and "N
  // cells".
  for (long long each : missing.cells) cells += each;
  std::string line = "Missing answers: " + std::to_string(cells) + (cells == 1 ? " cell; " : " cells; ") +
                     std::to_string(missing.complete) + " of " + std::to_string(missing.observations) +
                     " observations complete; ";
  // Listwise returns early: the smoothing note applies only to pairwise matrices.
  if (missing.method == missing_method::listwise)
    return line + "listwise, the " + std::to_string(missing.complete) + " complete observations analysed";
  line += "pairwise, n from " + std::to_string(missing.smallest_pair_count()) + " to " +
          std::to_string(missing.largest_pair_count());
  if (smoothed) line += "; the pairwise correlations were not positive definite and were smoothed";
  return line;
}

}  // namespace tarvona
