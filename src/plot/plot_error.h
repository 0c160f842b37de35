// The one failure of tarvona-plot: a message that ends the program with
// exit code 1. Thrown where the failure is found, caught only by main.
#pragma once

#include <string>

namespace tarvona::plot {

struct plot_error {
  std::string message;  ///< one line, without the program's name
};

}  // namespace tarvona::plot
