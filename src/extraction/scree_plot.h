// The scree plot file: the eigenvalues drawn against the factor numbers in a
// fixed character grid, written as plot_rows x plot_columns characters with
// no line ends. The report reads the file back with the same two constants.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "matrix/matrix.h"

namespace tarvona {

inline constexpr int plot_rows = 26;
inline constexpr int plot_columns = 69;

/// The plot area: x = 0 (left) to 68, y = 0 (bottom) to 25.
class scree_grid {
 public:
  scree_grid() { clear(); }

  /// Fills every cell with a blank.
  void clear();
  /// Sets one cell; cells outside the grid are ignored.
  void put(int x, int y, char c);
  /// Writes text on row y so that its last character lands at x = last_x.
  void put_right_aligned(int last_x, int y, std::string_view text);
  /// The rows from the top (y = 25) to the bottom, one after the other.
  std::string text() const;

 private:
  std::array<std::array<char, plot_columns>, plot_rows> cells_;
};

/// Grid columns per factor and factors between numbered ticks.
struct scree_x_axis {
  double xscale;
  int xstep;
};

/// The horizontal scale for `count` plotted factors (1 to 30).
scree_x_axis scree_x_scale(int count);

/// Clears the grid and draws the axes, ticks, labels, titles and the unit line.
void draw_scree_frame(scree_grid& grid, int ymax, int count, int xstep, double yscale, double xscale);

/// The frame and the points of the first min(count, 30) eigenvalues; the
/// vertical scale comes from all `count` entries of the 1 x n row.
scree_grid plot_scree(const matrix& eigenvalues, int count);

/// Plots the eigenvalues and writes base_name.plt. Ends the run with
/// "Extract: cannot open scree plot file" or "Extract: error writing scree
/// plot file".
void write_scree_plot(const matrix& eigenvalues, int count);

}  // namespace tarvona
