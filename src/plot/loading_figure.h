// A loading plot: the variables as labelled points by their loadings on two
// factors, with the unit circle and the axes through 0, labels placed so
// that they do not overlap where that can be avoided (up to 80 points). In a Q-type run with
// a classification the points are coloured by class.
#pragma once

#include <optional>
#include <string>

#include "figure/canvas.h"
#include "matrix/matrix.h"
#include "plot/classes.h"

namespace tarvona::plot {

struct loading_input {
  std::string data_name;
  std::string subtitle;
  const matrix* pattern = nullptr;        ///< variables by factors
  int first = 0;                          ///< the factor across, from 0
  int second = 1;                         ///< the factor up
  const class_lookup* classes = nullptr;  ///< colours the points when it covers them
};

inline constexpr double loading_width = 440.0;
inline constexpr double loading_height = 440.0;
/// Points are labelled up to this number; more labels would only cover one another.
inline constexpr int most_labelled_variables = 80;

void draw_loadings(figure::canvas& target, const loading_input& input);

}  // namespace tarvona::plot
