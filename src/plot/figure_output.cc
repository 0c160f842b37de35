/*
 * Builds each figure's file path from a directory, a base name and a format, and writes one figure
 * at a time. The canvas is opened at that path, drawn by the caller's callback and finished; only
 * then is the path printed.
 */
#include "plot/figure_output.h"

#include <cstdio>

#include "plot/plot_error.h"

namespace tarvona::plot {

figure_output::figure_output(std::string directory, std::string base, figure::image_format format)
    : directory_(std::move(directory)), base_(std::move(base)), format_(format) {}

std::string figure_output::path(const std::string& name) const {
  // An empty directory or "." leaves the path relative, so base "run" and figure "scree" give
  // run-scree.EXT rather than ./run-scree.EXT.
  std::string prefix = directory_.empty() || directory_ == "." ? "" : directory_;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  return prefix + base_ + "-" + name + "." + std::string(figure::extension_of(format_));
}

void figure_output::write(const std::string& name, double width, double height,
                          const std::function<void(figure::canvas&)>& draw) {
  const std::string file = path(name);
  figure::canvas target;
  std::string error;
  if (!target.open(file, format_, width, height, &error)) throw plot_error{error};
  draw(target);
  if (!target.finish(&error)) throw plot_error{error};
  // The path is printed only after finish succeeds, and it is flushed at once, so a reader of
  // standard output sees only files already written.
  std::printf("%s\n", file.c_str());
  std::fflush(stdout);
}

}  // namespace tarvona::plot
