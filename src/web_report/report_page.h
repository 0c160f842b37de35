// tarvona-report's work: gathers everything present for a data set (the
// checks of tarvona-check's library, the program's result files, the JSON
// documents of tarvona-efa and tarvona-scales, tarvona-plot's figures) into
// one self-contained HTML page. The page's bytes depend only on the inputs
// (and on the date when one is asked for).
#pragma once

#include <cstdint>
#include <string>

namespace tarvona::web_report {

struct report_options {
  std::string dataset;  ///< as typed on the command line
  double cut = 0.30;    ///< loadings of at least this size are shown in bold
  std::string date;     ///< shown in the footer when not empty
  bool q_type = false;  ///< the program's files are those of a Q-type run (qdata.*)
  int iterations = 1000;  ///< of the parallel analysis, as tarvona-check's
  std::uint64_t seed = 1;
  int threads = 1;
};

/// The whole page; throws report_error (or the companions' own errors) when
/// an input is damaged.
std::string report_page(const report_options& options);

}  // namespace tarvona::web_report
