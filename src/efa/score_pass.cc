/*
 * Writes the factor scores of every observation by reading the data set a second time. It skips
 * the counts and column labels, then takes each observation's label and p values and standardises
 * them with the stored means and standard deviations. It multiplies them by the transposed score
 * weights and appends the label and scores to a text buffer. The file starts with the observation
 * count, the factor count and the labels Factor1 to FactorK, and every line ends in CRLF. Any read
 * or write failure throws efa_error.
 */
#include "efa/score_pass.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "efa/efa_error.h"
#include "matrix/matrix.h"
#include "text/file_handle.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

// Appends `text` and one blank, as the matrix file writer separates tokens.
void add_token(std::string& line, std::string_view text) {
  line.append(text);
  line += ' ';
}

}  // namespace

void write_factor_scores(const efa_results& results, const std::string& path) {
  const efa_input& input = results.input;
  token_reader reader(input.source);
  if (!reader.is_open()) throw efa_error("cannot open " + input.source + ": " + std::strerror(errno));
  file_handle out = open_file(path, "wb");
  if (!out) throw efa_error("cannot write " + path + ": " + std::strerror(errno));
  // p, the number of values per observation, comes from the stored variable names, not from the
  // data file's own column count.
  const int p = static_cast<int>(input.names.size());
  const int factors = static_cast<int>(results.score_weights.cols());
  std::string_view token;
  // The header and labels were read once by the correlation pass.
  for (int skip = 0; skip < 2 + p; ++skip) reader.read(token);

  std::string line;
  add_token(line, format_integer(input.observations).view());
  add_token(line, format_integer(factors).view());
  line += "\r\n";
  for (int k = 0; k < factors; ++k) add_token(line, "Factor" + std::to_string(k + 1));
  line += "\r\n";
  Eigen::VectorXd z(p);
  Eigen::VectorXd scores(factors);
  for (int row = 0; row < input.observations; ++row) {
    if (!reader.read(token)) throw efa_error(input.source + ": changed while it was read");
    // Row labels are cut to the matrix label width, so the output keeps the label length the
    // matrix reader accepts.
    add_token(line, token.substr(0, matrix::max_label_size));
    for (int j = 0; j < p; ++j) {
      if (!reader.read(token)) throw efa_error(input.source + ": changed while it was read");
      const std::size_t at = static_cast<std::size_t>(j);
      // Standardising uses the stored statistics, for example value 7, mean 5 and deviation 2 give
      // z = 1; a read that runs out before p values means the file changed.
      z(j) = (to_number(token) - input.means[at]) / input.standard_deviations[at];
    }
    // score_weights is p x K, so its transpose times the p values of z gives the K scores of this
    // observation.
    scores.noalias() = results.score_weights.transpose() * z;
    for (int k = 0; k < factors; ++k) add_token(line, format_general(scores(k), 6).view());
    line += "\r\n";
    // The buffer is written once it passes 64 KiB and at the last observation, so memory stays
    // bounded and no rows are left unwritten.
    if (line.size() > (1u << 16) || row + 1 == input.observations) {
      if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size())
        throw efa_error("cannot write " + path + ": " + std::strerror(errno));
      line.clear();
    }
  }
  // fflush pushes out what stdio still holds, and ferror catches any earlier write that failed
  // without a short count.
  if (std::fflush(out.get()) != 0 || std::ferror(out.get()))
    throw efa_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace tarvona
