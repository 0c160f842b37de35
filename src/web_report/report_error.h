// The one error of tarvona-report: an input it cannot read or a page it
// cannot write. main prints the message after "tarvona-report: " and exits
// 1; no page is written.
#pragma once

#include <string>

namespace tarvona::web_report {

struct report_error {
  std::string message;
};

}  // namespace tarvona::web_report
