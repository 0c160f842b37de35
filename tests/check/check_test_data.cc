/*
 * Builds inputs for the tarvona-check tests. simple_structure produces loadings, and model_data
 * turns loadings into the text of a raw data file whose columns follow that factor model.
 * suggested_line pulls the wrapped "Suggested:" sentence back out of a report's text.
 */
#include "check/check_test_data.h"

#include <cmath>
#include <sstream>

#include "factor_retention/random_stream.h"
#include "text/number_text.h"

namespace tarvona::testing {

std::string model_data(int observations, const std::vector<std::vector<double>>& loadings, std::uint64_t seed,
                       const std::vector<std::vector<int>>& sums) {
  const std::size_t p = loadings.size();
  // The factor count comes from the width of the first row, so empty loadings give no variables
  // and no factors.
  const std::size_t factors = p == 0 ? 0 : loadings[0].size();
  std::string text = std::to_string(observations) + " " + std::to_string(p + sums.size()) + "\n";
  for (std::size_t j = 0; j < p; ++j) text += "V" + std::to_string(j + 1) + " ";
  for (std::size_t s = 0; s < sums.size(); ++s) text += "SUM" + std::to_string(s + 1) + " ";
  text += "\n";
  random_stream stream(seed, 0);
  std::vector<double> factor_values(factors);
  for (int i = 0; i < observations; ++i) {
    for (double& value : factor_values) value = stream.normal();
    text += "O" + std::to_string(i + 1);
    std::vector<std::string> shown(p);
    for (std::size_t j = 0; j < p; ++j) {
      double common = 0.0;
      double explained = 0.0;
      for (std::size_t f = 0; f < factors; ++f) {
        common += loadings[j][f] * factor_values[f];
        explained += loadings[j][f] * loadings[j][f];
      }
      // The noise's standard deviation is sqrt(1 - explained), which brings the variance to 1. For
      // example, a single loading of 0.6 explains 0.36, leaving noise with sd 0.8. Each row's
      // squared loadings must not add up past 1.
      const double value = common + std::sqrt(1.0 - explained) * stream.normal();
      shown[j] = std::string(format_fixed(value, 4).view());
      text += " " + shown[j];
    }
    for (const std::vector<int>& sum : sums) {
      double total = 0.0;
      // Sums add the printed 4-decimal values rather than the unrounded ones, so a sum column
      // matches its parts as the file shows them.
      for (int j : sum) total += to_number(shown[static_cast<std::size_t>(j)]);
      text += " " + std::string(format_fixed(total, 4).view());
    }
    text += "\n";
  }
  return text;
}

// For example, 2 factors with 3 per factor and loading 0.6 give six rows: three of {0.6, 0}, then
// three of {0, 0.6}.
std::vector<std::vector<double>> simple_structure(int factors, int per_factor, double loading) {
  std::vector<std::vector<double>> loadings;
  for (int f = 0; f < factors; ++f) {
    for (int i = 0; i < per_factor; ++i) {
      std::vector<double> row(static_cast<std::size_t>(factors), 0.0);
      row[static_cast<std::size_t>(f)] = loading;
      loadings.push_back(row);
    }
  }
  return loadings;
}

std::string suggested_line(const std::string& report) {
  const std::size_t start = report.find("\nSuggested: ");
  if (start == std::string::npos) return "";
  std::string line;
  std::istringstream rest(report.substr(start + 1));
  std::string piece;
  while (std::getline(rest, piece)) {
    // Continuation lines are indented 11 spaces, the width of "Suggested: ". The first later line
    // without that indent ends the sentence.
    if (!line.empty() && piece.rfind("           ", 0) != 0) break;
    const std::size_t first = piece.find_first_not_of(' ');
    line += (line.empty() ? "" : " ") + piece.substr(first);
  }
  return line;
}

}  // namespace tarvona::testing
