// The scores figure: every observation's scores on the first two factors as
// a scatter, read from the score file token by token in two passes (the
// range first, then the points), so that memory does not grow with the
// number of observations. Up to 50 observations are labelled; beyond a few
// thousand the points are drawn into a fixed-size pixel layer. Observations
// that all have a class in the membership file are coloured by class.
#pragma once

#include <string>

#include "figure/canvas.h"
#include "plot/classes.h"

namespace tarvona::plot {

struct scores_input {
  std::string data_name;
  std::string subtitle;
  std::string file_name;                  ///< the score file (.usc or .rsc)
  const class_lookup* classes = nullptr;  ///< may be empty
};

/// What the first pass found: the file's size and the range of the scores.
struct score_summary {
  long long observations = 0;
  int factors = 0;
  std::string first_label;
  std::string second_label;
  double low_x = 0, high_x = 0, low_y = 0, high_y = 0;
  long long unplotted = 0;  ///< observations with a score that is not a finite number
  bool coloured = false;    ///< every observation has a class
};

inline constexpr double scores_width = 480.0;
inline constexpr double scores_height = 400.0;
/// Observations drawn as shapes up to this number, as pixels beyond it.
inline constexpr long long most_vector_points = 5000;
inline constexpr long long most_labelled_points = 50;

/// The first pass over the score file; throws plot_error when the file is
/// damaged. With fewer than two factors it reads only the header.
score_summary survey_scores(const scores_input& input);
/// The second pass: draws the figure.
void draw_scores(figure::canvas& target, const scores_input& input, const score_summary& summary);

}  // namespace tarvona::plot
