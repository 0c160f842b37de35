// Where figures go: DIR/BASE-NAME.EXT in the chosen format. Each figure is
// drawn whole, written, and then named on one line of standard output.
#pragma once

#include <functional>
#include <string>

#include "figure/canvas.h"

namespace tarvona::plot {

class figure_output {
 public:
  figure_output(std::string directory, std::string base, figure::image_format format);

  /// Draws a figure of `width` by `height` points with `draw` into
  /// DIR/BASE-name.EXT and prints its path; throws plot_error when the file
  /// cannot be written.
  void write(const std::string& name, double width, double height,
             const std::function<void(figure::canvas&)>& draw);

  /// The path of figure `name`.
  std::string path(const std::string& name) const;

 private:
  std::string directory_;
  std::string base_;
  figure::image_format format_;
};

}  // namespace tarvona::plot
