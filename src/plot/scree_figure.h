// The scree figure: every eigenvalue of the eigenvalue table against its
// factor number, the retained factors marked, the minimum eigenvalue as a
// dashed line when it is known, and the cumulative percentage on a second
// axis.
#pragma once

#include <optional>
#include <string>

#include "figure/canvas.h"
#include "plot/run_summary.h"

namespace tarvona::plot {

/// The minimum eigenvalue to draw and how it is known.
struct minimum_eigenvalue {
  double value = 1.0;
  bool given = false;  ///< from the command line rather than the program's default
};

struct scree_input {
  std::string data_name;
  run_summary summary;
  eigenvalue_table table;
  std::optional<minimum_eigenvalue> minimum;  ///< nothing when it cannot be told
};

inline constexpr double scree_width = 480.0;
inline constexpr double scree_height = 340.0;

void draw_scree(figure::canvas& target, const scree_input& input);

/// The program's default minimum eigenvalue for this run (1, or in a Q-type
/// run the ratio of observations to variables given), when the run's
/// retained count fits it: every retained eigenvalue reaches it and the next
/// one does not. Nothing otherwise, since the run must then have used
/// another limit.
std::optional<minimum_eigenvalue> default_minimum(const eigenvalue_table& table, int retained,
                                                  double default_value);

}  // namespace tarvona::plot
