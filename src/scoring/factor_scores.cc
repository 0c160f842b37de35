#include "scoring/factor_scores.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "run/worker_threads.h"
#include "text/file_handle.h"
#include "matrix/matrix.h"
#include "text/number_text.h"
#include "matrix/observation_cache.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

// A score file. Lines are collected and handed to a large stdio buffer;
// nothing is flushed per line, since that makes the pass several times
// slower. Every write and the final close are checked: a failure ends the
// run, or, for a temporary file (`quiet`), only marks the file as failed.
class score_file {
 public:
  score_file(const std::string& name, bool quiet) : buffer_(1 << 18), quiet_(quiet) {
    file_ = open_file(name, "wb");
    if (!file_) {
      if (!quiet_) fatal_error("Score: cannot open output score file", name);
      failed_ = true;
      return;
    }
    std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
  }

  // Complete lines not yet written go out when the run ends early too (the
  // line being collected does not, as it would not have been written). A
  // failure here is not reported: the run is ending on an earlier one.
  ~score_file() {
    if (complete_ != 0 && file_ && !failed_) std::fwrite(line_.data(), 1, complete_, file_.get());
  }

  std::string& line() { return line_; }

  /// Ends the collected line with CR LF. Lines are written in pieces of
  /// 64 KiB, sparing a call into stdio per line.
  void end_line() {
    line_ += "\r\n";
    complete_ = line_.size();
    if (complete_ >= 64 * 1024) write_lines();
  }

  /// Takes `text`, whole lines each ended with CR LF.
  void append_lines(std::string_view text) {
    line_ += text;
    complete_ = line_.size();
    if (complete_ >= 64 * 1024) write_lines();
  }

  void write(const char* data, std::size_t size) {
    if (failed_) return;
    if (std::fwrite(data, 1, size, file_.get()) != size) failed();
  }

  /// Closes the file; false when a write or the close failed (quiet only).
  bool close() {
    if (!file_) return false;
    write_lines();
    if (std::fclose(file_.release()) != 0) failed();
    return !failed_;
  }

 private:
  void write_lines() {
    if (complete_ == 0 || !file_) return;
    // A failure ends the run with its message (quiet: marks the file); the
    // lines are dropped either way, so nothing is written twice.
    std::size_t size = complete_;
    complete_ = 0;
    write(line_.data(), size);
    line_.erase(0, size);
  }

  void failed() {
    if (!quiet_) fatal_error("Score: error writing score file", "");
    failed_ = true;
  }

  std::vector<char> buffer_;  // declared before file_: it must outlive the stream
  file_handle file_;
  std::string line_;
  std::size_t complete_ = 0;  // bytes of line_ that form complete lines
  bool quiet_;
  bool failed_ = false;
};

// The weights in blocks of `lanes` factors, padded with zeros, so that each
// block's sums stay in registers across the variables.
class blocked_weights {
 public:
  explicit blocked_weights(const matrix& weights)
      : n_(weights.nrows()), m_(weights.ncols()), blocks_((m_ + lanes - 1) / lanes) {
    values_.assign(static_cast<std::size_t>(blocks_) * static_cast<std::size_t>(n_) * lanes, 0.0);
    for (int i = 0; i < n_; ++i) {
      for (int j = 0; j < m_; ++j) values_[index(j / lanes, i) + static_cast<std::size_t>(j % lanes)] = weights.at(i, j);
    }
  }

  int factors() const { return m_; }

  /// Appends z times the weights to `line`, each score followed by a blank.
  /// Every score still sums over i in ascending order from 0.0, lane by lane.
  void append_scores(const double* z, std::string& line) const {
    for (int block = 0; block < blocks_; ++block) {
      const double* w = values_.data() + index(block, 0);
      double sum[lanes] = {};
      for (int i = 0; i < n_; ++i, w += lanes) {
        double zi = z[i];
        for (int lane = 0; lane < lanes; ++lane) sum[lane] += zi * w[lane];
      }
      int width = std::min(lanes, m_ - block * lanes);
      for (int lane = 0; lane < width; ++lane) {
        line += format_general(sum[lane], 6).view();
        line += ' ';
      }
    }
  }

 private:
  static constexpr int lanes = 8;
  std::size_t index(int block, int i) const {
    return (static_cast<std::size_t>(block) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i)) * lanes;
  }

  int n_;
  int m_;
  int blocks_;
  std::vector<double> values_;
};

// Line 1 of a score file: the observation count and the factor count.
void write_counts(score_file& out, int observations, const matrix& weights) {
  std::string& line = out.line();
  line += format_integer(observations).view();
  line += ' ';
  line += format_integer(weights.ncols()).view();
  out.end_line();
}

// Line 2: the factor labels.
void write_factor_labels(score_file& out, const matrix& weights) {
  std::string& line = out.line();
  for (int j = 0; j < weights.ncols(); ++j) {
    line += weights.getcollab(j);
    line += ' ';
  }
  out.end_line();
}

// A second score file written in the same pass: the rotated weights and
// their temporary file.
struct second_solution {
  const matrix& weights;
  score_file& out;
};

// The observations of the raw data file, read from its text. Each read that
// fails ends the run with the message of the point where it failed.
class text_observations {
 public:
  explicit text_observations(token_reader& data) : data_(data) {}

  /// The observation count of the header; the variable count is read past.
  int read_counts() {
    if (!data_.read(token_)) fatal_error("Score: error in raw data file", "");
    int observations = to_integer(token_);
    if (!data_.read(token_)) fatal_error("Score: error in raw data file", "");
    return observations;
  }

  void skip_labels(int n) {
    for (int i = 0; i < n; ++i) {
      if (!data_.read(token_)) fatal_error("Score: error in raw data file", "");
    }
  }

  std::string_view read_label(const std::string& score_name) {
    if (!data_.read(token_)) fatal_error("Score: error in raw data file", score_name);
    return token_.substr(0, matrix::max_label_size);
  }

  /// The n values of the observation; a value past the `known` means and
  /// deviations is refused once it has been read.
  void read_values(double* z, int n, int known) {
    for (int i = 0; i < n; ++i) {
      if (!data_.read(token_)) fatal_error("score: error in raw data file", "");
      if (i >= known) matrix_error("call to val with index out of range", "");
      z[i] = to_number(token_);
    }
  }

 private:
  token_reader& data_;
  std::string_view token_;
};

// The same observations taken from the run's observation cache, which holds
// exactly what reading the text gives: no read of it can fail except when
// the file was tampered with, which ends the run like a failed text read.
class cached_observations {
 public:
  explicit cached_observations(const observation_cache& cache) : cache_(cache), reader_(cache) {}

  int read_counts() { return static_cast<int>(cache_.observations()); }
  void skip_labels(int) {}

  std::string_view read_label(const std::string& score_name) {
    if (!reader_.read(observation_)) fatal_error("Score: error in raw data file", score_name);
    return observation_.label;
  }

  void read_values(double* z, int n, int known) {
    for (int i = 0; i < n; ++i) {
      if (i >= known) matrix_error("call to val with index out of range", "");
      z[i] = observation_.values[i];
    }
  }

 private:
  const observation_cache& cache_;
  observation_cache::reader reader_;
  cached_observation observation_{};
};

// Observations read ahead and scored in a batch: the lines are made on the
// pass's threads, a share of the observations each, and written in order.
// Each line is made exactly as one at a time, so the bytes do not depend on
// the number of threads.
class score_batch {
 public:
  score_batch(int n, int threads, const double* mean, const double* deviation, const blocked_weights& weights,
              const blocked_weights* second)
      : n_(n),
        // Up to 4096 observations, and about 8 MB of their values.
        rows_(std::clamp((1 << 20) / std::max(n, 1), 1, 4096)),
        threads_(std::max(1, threads)),
        mean_(mean),
        deviation_(deviation),
        weights_(weights),
        second_(second),
        values_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(n)),
        lines_(static_cast<std::size_t>(threads_)),
        second_lines_(static_cast<std::size_t>(threads_)) {
    label_ends_.reserve(static_cast<std::size_t>(rows_) + 1);
  }

  void add_label(std::string_view label) {
    labels_.append(label);
    label_ends_.push_back(labels_.size());
  }
  double* next_values() { return values_.data() + static_cast<std::size_t>(held_) * static_cast<std::size_t>(n_); }
  /// Counts the observation whose label and values were added last; true
  /// when the batch is full.
  bool commit() { return ++held_ == rows_; }

  /// Scores the observations held into their lines, writes them and empties
  /// the batch.
  void write(score_file& out, score_file* second_out) {
    const int shares = held_ < 64 ? 1 : threads_;
    // Room for every line before the threads start, so that they allocate
    // nothing: its label, a blank, CR LF, and at most 15 bytes a score
    // (sign, 6 digits, point, exponent, blank).
    for (int share = 0; share < shares; ++share) {
      const int first = share_end(share - 1, shares);
      const int end = share_end(share, shares);
      const std::size_t count = static_cast<std::size_t>(end - first);
      const std::size_t room = count * 3 + label_end(end - 1) - label_end(first - 1);
      reserve(lines_[static_cast<std::size_t>(share)], room + count * 15 * weights_.factors());
      if (second_) reserve(second_lines_[static_cast<std::size_t>(share)], room + count * 15 * second_->factors());
    }
    run_shares(shares, [this, shares](int share) { make_lines(share, shares); });
    for (int share = 0; share < shares; ++share) {
      out.append_lines(lines_[static_cast<std::size_t>(share)]);
      if (second_out) second_out->append_lines(second_lines_[static_cast<std::size_t>(share)]);
    }
    held_ = 0;
    labels_.clear();
    label_ends_.clear();
  }

 private:
  static void reserve(std::string& text, std::size_t size) {
    text.clear();
    text.reserve(size);
  }

  /// Where the label of observation t ends (0 for t = -1).
  std::size_t label_end(int t) const { return t < 0 ? 0 : label_ends_[static_cast<std::size_t>(t)]; }

  /// The end of share `share` of the observations held (0 for share -1).
  int share_end(int share, int shares) const {
    return static_cast<int>(static_cast<long long>(held_) * (share + 1) / shares);
  }

  void make_lines(int share, int shares) {
    std::string& line = lines_[static_cast<std::size_t>(share)];
    std::string& second_line = second_lines_[static_cast<std::size_t>(share)];
    std::vector<double>& z = scratch_[static_cast<std::size_t>(share)];
    for (int t = share_end(share - 1, shares); t < share_end(share, shares); ++t) {
      const std::string_view label(labels_.data() + label_end(t - 1), label_end(t) - label_end(t - 1));
      const double* values = values_.data() + static_cast<std::size_t>(t) * static_cast<std::size_t>(n_);
      // The difference is rounded to a double before the division.
      for (int i = 0; i < n_; ++i) z[static_cast<std::size_t>(i)] = (values[i] - mean_[i]) / deviation_[i];
      line.append(label);
      line += ' ';
      weights_.append_scores(z.data(), line);
      line += "\r\n";
      if (second_) {
        second_line.append(label);
        second_line += ' ';
        second_->append_scores(z.data(), second_line);
        second_line += "\r\n";
      }
    }
  }

  int n_;
  int rows_;
  int threads_;
  const double* mean_;
  const double* deviation_;
  const blocked_weights& weights_;
  const blocked_weights* second_;
  int held_ = 0;
  std::string labels_;
  std::vector<std::size_t> label_ends_;
  std::vector<double> values_;
  std::vector<std::string> lines_;
  std::vector<std::string> second_lines_;
  std::vector<std::vector<double>> scratch_ =
      std::vector<std::vector<double>>(static_cast<std::size_t>(threads_), std::vector<double>(static_cast<std::size_t>(n_)));
};

// The pass over the raw data for `weights` into `out` (named `score_name`),
// and for `second`'s weights into its file when given; both have n rows.
template <class observations_source>
void score_pass(observations_source& data, const matrix& mean, const matrix& deviation, const matrix& weights,
                const std::string& score_name, score_file& out, const second_solution* second) {
  int n = weights.nrows();
  int observations = data.read_counts();

  write_counts(out, observations, weights);
  if (second) write_counts(second->out, observations, second->weights);
  data.skip_labels(n);
  write_factor_labels(out, weights);
  if (second) write_factor_labels(second->out, second->weights);

  // Means and deviations come from the first row of their files; a file
  // with fewer than n entries fails at the first value that needs one.
  int known = 0;
  if (mean.nrows() > 0 && deviation.nrows() > 0) known = std::min({n, mean.ncols(), deviation.ncols()});
  const double* mean_row = known > 0 ? mean.row(0) : nullptr;
  const double* deviation_row = known > 0 ? deviation.row(0) : nullptr;

  blocked_weights blocked(weights);
  std::unique_ptr<blocked_weights> second_blocked;
  if (second) second_blocked = std::make_unique<blocked_weights>(second->weights);
  score_batch batch(n, worker_threads(), mean_row, deviation_row, blocked, second_blocked.get());

  for (int t = 0; t < observations; ++t) {
    // A read that fails ends the run; the lines of the observations read
    // before it are complete and go out first, as they would one by one.
    try {
      batch.add_label(data.read_label(score_name));
      data.read_values(batch.next_values(), n, known);
    } catch (...) {
      batch.write(out, second ? &second->out : nullptr);
      throw;
    }
    if (batch.commit()) batch.write(out, second ? &second->out : nullptr);
  }
  batch.write(out, second ? &second->out : nullptr);
}

// The pass from the observation cache when it holds the raw data file's
// observations for these weights, from the text otherwise. The raw data file
// must open either way, as the pass would read it.
void score_raw_data(token_reader& data, const std::string& data_name, const matrix& mean,
                    const matrix& deviation, const matrix& weights, const std::string& score_name,
                    score_file& out, const second_solution* second) {
  const observation_cache& cache = the_observation_cache();
  if (cache.covers(data_name, weights.nrows())) {
    cached_observations source(cache);
    score_pass(source, mean, deviation, weights, score_name, out, second);
  } else {
    text_observations source(data);
    score_pass(source, mean, deviation, weights, score_name, out, second);
  }
}

}  // namespace

void factor_scores(char letter) {
  const std::string prefix = settings().base_name + "." + letter;
  matrix mean = matrix::from_file(result_file("mns"));
  matrix deviation = matrix::from_file(result_file("sig"));
  matrix weights = matrix::from_file(prefix + "wt");

  std::string data_name = result_file("dat");
  token_reader data(data_name);
  if (!data.is_open()) fatal_error("Score: cannot open raw data file", data_name);
  std::string score_name = prefix + "sc";
  score_file out(score_name, false);
  score_raw_data(data, data_name, mean, deviation, weights, score_name, out, nullptr);
  out.close();
}

rotated_scores::rotated_scores(std::string temporary_name, std::string score_name)
    : temporary_name_(std::move(temporary_name)), score_name_(std::move(score_name)) {}

rotated_scores::~rotated_scores() { std::remove(temporary_name_.c_str()); }

void rotated_scores::publish() {
  // The temporary file was complete and closed; if it has gone meanwhile,
  // a second pass gives what factor_scores('r') gives.
  file_handle in = open_file(temporary_name_, "rb");
  if (!in) {
    factor_scores('r');
    return;
  }
  score_file out(score_name_, false);
  std::vector<char> chunk(1 << 18);
  while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get())) out.write(chunk.data(), got);
  out.close();
}

std::unique_ptr<rotated_scores> factor_scores_with_rotated() {
  // The rotated pass would read these files only after the unrotated one;
  // any that it would refuse sends the run down that path, so that the
  // refusal is reported at the same point.
  matrix rotated_weights(0, 0);
  matrix rotated_mean(0, 0);
  matrix rotated_deviation(0, 0);
  const std::string prefix = settings().base_name + ".";
  bool joint = matrix::try_from_file(prefix + "rwt", rotated_weights) &&
               matrix::try_from_file(result_file("mns"), rotated_mean) &&
               matrix::try_from_file(result_file("sig"), rotated_deviation);

  matrix mean = matrix::from_file(result_file("mns"));
  matrix deviation = matrix::from_file(result_file("sig"));
  matrix weights = matrix::from_file(prefix + "uwt");
  joint = joint && rotated_weights.nrows() == weights.nrows();

  std::string data_name = result_file("dat");
  token_reader data(data_name);
  if (!data.is_open()) fatal_error("Score: cannot open raw data file", data_name);
  std::string score_name = prefix + "usc";
  score_file out(score_name, false);
  if (!joint) {
    score_raw_data(data, data_name, mean, deviation, weights, score_name, out, nullptr);
    out.close();
    return nullptr;
  }

  auto pending = std::make_unique<rotated_scores>(prefix + "rsc.partial", prefix + "rsc");
  score_file rotated_out(prefix + "rsc.partial", true);
  second_solution second{rotated_weights, rotated_out};
  score_raw_data(data, data_name, mean, deviation, weights, score_name, out, &second);
  out.close();
  if (!rotated_out.close()) return nullptr;
  return pending;
}

}  // namespace tarvona
