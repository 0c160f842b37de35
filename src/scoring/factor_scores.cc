#include "scoring/factor_scores.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/fatal_error.h"
#include "driver/run_settings.h"
#include "matrix/matrix.h"
#include "matrix/number_text.h"
#include "matrix/token_reader.h"

namespace tarvona {

namespace {

// The score file. Lines are collected and handed to a large stdio buffer;
// nothing is flushed per line, since that makes the pass several times
// slower. Every write and the final close are checked.
class score_file {
 public:
  explicit score_file(const std::string& name) : buffer_(1 << 18) {
    file_.reset(std::fopen(name.c_str(), "wb"));
    if (!file_) fatal_error("Score: cannot open output score file", name);
    std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
  }

  std::string& line() { return line_; }

  /// Ends the collected line with CR LF and writes it.
  void end_line() {
    line_ += "\r\n";
    if (std::fwrite(line_.data(), 1, line_.size(), file_.get()) != line_.size()) failed();
    line_.clear();
  }

  void close() {
    if (std::fclose(file_.release()) != 0) failed();
  }

 private:
  [[noreturn]] void failed() { fatal_error("Score: error writing score file", ""); }

  struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::vector<char> buffer_;  // declared before file_: it must outlive the stream
  std::unique_ptr<std::FILE, file_closer> file_;
  std::string line_;
};

}  // namespace

void factor_scores(char letter) {
  const std::string prefix = settings().base_name + "." + letter;
  matrix mean = matrix::from_file(result_file("mns"));
  matrix deviation = matrix::from_file(result_file("sig"));
  matrix weights = matrix::from_file(prefix + "wt");
  int n = weights.nrows();
  int m = weights.ncols();

  std::string data_name = result_file("dat");
  token_reader data(data_name);
  if (!data.is_open()) fatal_error("Score: cannot open raw data file", data_name);
  std::string score_name = prefix + "sc";
  score_file out(score_name);

  std::string_view token;
  if (!data.read(token)) fatal_error("Score: error in raw data file", "");
  int observations = to_integer(token);
  if (!data.read(token)) fatal_error("Score: error in raw data file", "");

  std::string& line = out.line();
  line += format_integer(observations).view();
  line += ' ';
  line += format_integer(m).view();
  out.end_line();

  for (int i = 0; i < n; ++i) {
    if (!data.read(token)) fatal_error("Score: error in raw data file", "");
  }
  for (int j = 0; j < m; ++j) {
    line += weights.getcollab(j);
    line += ' ';
  }
  out.end_line();

  // Means and deviations come from the first row of their files; a file
  // with fewer than n entries fails at the first value that needs one.
  int known = 0;
  if (mean.nrows() > 0 && deviation.nrows() > 0) known = std::min({n, mean.ncols(), deviation.ncols()});
  const double* mean_row = known > 0 ? mean.row(0) : nullptr;
  const double* deviation_row = known > 0 ? deviation.row(0) : nullptr;

  // The weights in blocks of `lanes` factors, padded with zeros, so that
  // each block's sums stay in registers across the variables.
  constexpr int lanes = 8;
  const int blocks = (m + lanes - 1) / lanes;
  std::vector<double> blocked(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(n) * lanes, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      std::size_t at =
          (static_cast<std::size_t>(j / lanes) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)) *
          lanes;
      blocked[at + static_cast<std::size_t>(j % lanes)] = weights.at(i, j);
    }
  }

  std::vector<double> z(static_cast<std::size_t>(n));
  for (int t = 0; t < observations; ++t) {
    if (!data.read(token)) fatal_error("Score: error in raw data file", score_name);
    line.append(token.substr(0, matrix::max_label_size));
    line += ' ';
    for (int i = 0; i < n; ++i) {
      if (!data.read(token)) fatal_error("score: error in raw data file", "");
      if (i >= known) matrix_error("call to val with index out of range", "");
      z[static_cast<std::size_t>(i)] = to_number(token);
    }
    // The difference is rounded to a double before the division.
    for (int i = 0; i < n; ++i) {
      std::size_t k = static_cast<std::size_t>(i);
      z[k] = (z[k] - mean_row[i]) / deviation_row[i];
    }
    // z times the weights: every score still sums over i in ascending order
    // from 0.0, lane by lane.
    for (int block = 0; block < blocks; ++block) {
      const double* w =
          blocked.data() + static_cast<std::size_t>(block) * static_cast<std::size_t>(n) * lanes;
      double sum[lanes] = {};
      for (int i = 0; i < n; ++i, w += lanes) {
        double zi = z[static_cast<std::size_t>(i)];
        for (int lane = 0; lane < lanes; ++lane) sum[lane] += zi * w[lane];
      }
      int width = std::min(lanes, m - block * lanes);
      for (int lane = 0; lane < width; ++lane) {
        line += format_general(sum[lane], 6).view();
        line += ' ';
      }
    }
    out.end_line();
  }
  out.close();
}

}  // namespace tarvona
