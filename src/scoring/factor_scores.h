// Factor scores: a streaming pass over the raw data that standardises each
// observation with the means (.mns) and standard deviations (.sig) and
// multiplies it by a weights matrix. Memory holds the weights, the two rows
// and one observation, whatever the length of the raw data file.
#pragma once

#include <memory>
#include <string>

namespace tarvona {

/// letter 'u' scores with .uwt into .usc, 'r' with .rwt into .rsc.
void factor_scores(char letter);

/// The rotated scores of a joint pass, held in a temporary file beside the
/// score files until publish(). The temporary file is removed in every case,
/// also when the run ends before publish().
class rotated_scores {
 public:
  rotated_scores(std::string temporary_name, std::string score_name);
  ~rotated_scores();
  rotated_scores(const rotated_scores&) = delete;
  rotated_scores& operator=(const rotated_scores&) = delete;

  /// Writes .rsc with the bytes, messages and failures of factor_scores('r').
  void publish();

 private:
  std::string temporary_name_;
  std::string score_name_;
};

/// factor_scores('u') that, in the same pass over the raw data, also scores
/// the rotated solution when that ends in the same files and messages as a
/// second pass: both weight files readable with equal row counts, and a
/// temporary file that takes every write. Returns the rotated scores to
/// publish, or null when factor_scores('r') must still run.
std::unique_ptr<rotated_scores> factor_scores_with_rotated();

}  // namespace tarvona
