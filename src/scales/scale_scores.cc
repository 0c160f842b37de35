#include "scales/scale_scores.h"

#include <cerrno>
#include <cstring>

#include "matrix/matrix.h"
#include "scales/scales_error.h"
#include "text/file_handle.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Lines gathered and written in blocks; every write and the close checked.
class score_writer {
 public:
  explicit score_writer(const std::string& file_name) : file_name_(file_name), file_(open_file(file_name, "wb")) {
    if (!file_) fail();
  }
  void add(std::string_view text) {
    buffer_ += text;
    buffer_ += ' ';
  }
  void end_line() {
    buffer_ += "\r\n";
    if (buffer_.size() >= 64 * 1024) flush();
  }
  void close() {
    flush();
    if (std::fclose(file_.release()) != 0) fail();
  }

 private:
  [[noreturn]] void fail() { throw scales_error("cannot write " + file_name_ + ": " + std::strerror(errno)); }
  void flush() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) fail();
    buffer_.clear();
  }

  std::string file_name_;
  file_handle file_;
  std::string buffer_;
};

}  // namespace

void write_scale_scores(data_file& data, const std::vector<scale_key>& scales, const item_moments& moments,
                        const reverse_range& range, const std::string& file_name) {
  // Each item of a scale as its place among the values read and, when
  // reversed, the high + low it is reflected in.
  struct term {
    std::size_t position;
    bool reversed;
    double pivot;
  };
  std::vector<std::vector<term>> terms(scales.size());
  for (std::size_t s = 0; s < scales.size(); ++s) {
    for (std::size_t i = 0; i < scales[s].items.size(); ++i) {
      const int position = moments.position(scales[s].items[i]);
      double low = 0.0, high = 0.0;
      reversal_bounds(moments, position, range, low, high);
      terms[s].push_back({static_cast<std::size_t>(position), scales[s].reversed[i], high + low});
    }
  }
  score_writer out(file_name);
  out.add(format_integer(data.observations()).view());
  out.add(format_integer(static_cast<long long>(scales.size())).view());
  out.end_line();
  for (const scale_key& scale : scales) out.add(scale.name);
  out.end_line();
  std::vector<double> values(moments.items.size());
  data.want(moments.items);
  std::string label;
  for (long long n = 0; n < data.observations(); ++n) {
    data.read(label, values.data());
    out.add(std::string_view(label).substr(0, matrix::max_label_size));
    for (std::size_t s = 0; s < scales.size(); ++s) {
      double sum = 0.0;
      for (const term& t : terms[s]) {
        const double x = values[t.position];
        sum += t.reversed ? t.pivot - x : x;
      }
      out.add(format_general(sum / static_cast<double>(terms[s].size()), 6).view());
    }
    out.end_line();
  }
  out.close();
}

}  // namespace tarvona
