#include "extraction/scree_plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "text/file_handle.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

constexpr int axis_row = 3;
constexpr int axis_column = 7;
// Rows between the horizontal axis and the top tick.
constexpr int plot_height = 21;
constexpr int max_plotted_factors = 30;

// The grid row offset of a value already multiplied by yscale, truncated
// toward zero. Plotted values never exceed ymax, so the clamp only guards
// against absurd inputs (an eigenvalue beyond the int range).
int row_offset(double scaled) {
  double rows = std::trunc(scaled);
  if (!(rows > 0.0)) return 0;
  return rows > plot_height ? plot_height : static_cast<int>(rows);
}

// ceil(m) as an int; a row without a positive entry is drawn on the scale of
// ymax 1, since ymax 0 would leave the scale undefined.
int plot_top(double largest) {
  double top = std::ceil(largest);
  if (top >= static_cast<double>(INT_MAX)) return INT_MAX;
  return top < 1.0 ? 1 : static_cast<int>(top);
}

}  // namespace

void scree_grid::clear() {
  for (auto& row : cells_) row.fill(' ');
}

void scree_grid::put(int x, int y, char c) {
  if (x < 0 || x >= plot_columns || y < 0 || y >= plot_rows) return;
  cells_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
}

void scree_grid::put_right_aligned(int last_x, int y, std::string_view text) {
  int x = last_x - static_cast<int>(text.size()) + 1;
  for (char c : text) put(x++, y, c);
}

std::string scree_grid::text() const {
  std::string text;
  text.reserve(plot_rows * plot_columns);
  for (int y = plot_rows - 1; y >= 0; --y) {
    const auto& row = cells_[static_cast<std::size_t>(y)];
    text.append(row.data(), row.size());
  }
  return text;
}

scree_x_axis scree_x_scale(int count) {
  if (count <= 5) return {10.0, 1};
  if (count <= 10) return {6.0, 1};
  if (count <= 15) return {4.0, 5};
  if (count <= 20) return {3.0, 10};
  return {2.0, 10};
}

void draw_scree_frame(scree_grid& grid, int ymax, int count, int xstep, double yscale, double xscale) {
  count = std::clamp(count, 0, max_plotted_factors);
  grid.clear();

  std::string_view title = "Eigenvalue";
  for (int j = 0; j < static_cast<int>(title.size()); ++j)
    grid.put(0, 18 - j, title[static_cast<std::size_t>(j)]);
  for (int y = axis_row + 1; y <= 24; ++y) grid.put(axis_column, y, '|');
  grid.put(axis_column, axis_row, '+');

  int top = axis_row + row_offset(static_cast<double>(ymax) * yscale);
  grid.put(axis_column, top, '+');
  grid.put_right_aligned(axis_column - 1, top, format_fixed(static_cast<double>(ymax), 1).view());

  int unit = axis_row + row_offset(1.0 * yscale);
  grid.put(axis_column, unit, '+');
  grid.put_right_aligned(axis_column - 1, unit, format_fixed(1.0, 1).view());

  int nx = static_cast<int>(std::trunc(count * xscale));
  for (int x = axis_column + 1; x <= axis_column + nx; ++x) grid.put(x, axis_row, '-');
  for (int x = axis_column + 1; x <= axis_column + nx; ++x) grid.put(x, unit, '-');

  // nx - 6 is never odd and negative together (nx >= 10 for a factor), so
  // dividing toward zero here rounds down.
  int title_x = axis_column + 1 + (nx - 6) / 2;
  std::string_view axis_title = "Factor";
  for (char c : axis_title) grid.put(title_x++, 1, c);

  if (xstep < 1) return;
  for (int v = xstep; v <= count; v += xstep) {
    int x = axis_column + static_cast<int>(std::floor(v * xscale));
    grid.put(x, axis_row, '+');
    grid.put_right_aligned(x, axis_row - 1, format_integer(v).view());
  }
}

scree_grid plot_scree(const matrix& eigenvalues, int count) {
  count = std::clamp(count, 0, eigenvalues.ncols());
  double largest = 0.0;
  for (int i = 0; i < count; ++i) {
    if (eigenvalues.at(0, i) > largest) largest = eigenvalues.at(0, i);
  }
  int ymax = plot_top(largest);
  double yscale = plot_height / static_cast<double>(ymax);
  int plotted = std::min(count, max_plotted_factors);
  scree_x_axis axis = scree_x_scale(plotted);

  scree_grid grid;
  draw_scree_frame(grid, ymax, plotted, axis.xstep, yscale, axis.xscale);
  for (int f = 1; f <= plotted; ++f) {
    double value = eigenvalues.at(0, f - 1);
    int x = axis_column + static_cast<int>(std::trunc(f * axis.xscale));
    // Negative values (and NaN) sit on the axis row.
    int y = value >= 0.0 ? axis_row + row_offset(value * yscale) : axis_row;
    grid.put(x, y, static_cast<char>('0' + f % 10));
  }
  return grid;
}

void write_scree_plot(const matrix& eigenvalues, int count) {
  std::string text = plot_scree(eigenvalues, count).text();
  std::string name = result_file("plt");
  file_handle file = open_file(name, "wb");
  if (!file) fatal_error("Extract: cannot open scree plot file", name);
  for (char c : text) {
    if (std::fputc(c, file.get()) == EOF || std::ferror(file.get())) {
      fatal_error("Extract: error writing scree plot file", name);
    }
  }
  // Buffered characters reach the file only when flushed and closed; a
  // failure there is a write error as well, not a success.
  if (std::fflush(file.get()) != 0) fatal_error("Extract: error writing scree plot file", name);
  if (std::fclose(file.release()) != 0) fatal_error("Extract: error writing scree plot file", name);
}

}  // namespace tarvona
