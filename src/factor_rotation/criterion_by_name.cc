/*
 * Maps a rotation name to a closure over the matching criterion, copying any parameters by value
 * so that the closure does not refer to options afterwards.
 */
#include "factor_rotation/criterion_by_name.h"

#include "factor_rotation/bentler_criterion.h"
#include "factor_rotation/crawford_ferguson_criterion.h"
#include "factor_rotation/geomin_criterion.h"
#include "factor_rotation/oblimin_criterion.h"
#include "factor_rotation/quartimax_criterion.h"
#include "factor_rotation/varimax_criterion.h"

namespace tarvona {

rotation_criterion criterion_by_name(const rotation_options& options) {
  const std::string& name = options.criterion;
  if (name == "varimax") return [](const Eigen::MatrixXd& l) { return varimax_criterion(l); };
  if (name == "quartimax") return [](const Eigen::MatrixXd& l) { return quartimax_criterion(l); };
  if (name == "equamax") {
    return [](const Eigen::MatrixXd& l) {
      // kappa depends on the loadings' shape, so it is computed on each call: 3 factors on 12
      // variables give 3/24 = 0.125.
      const double kappa = static_cast<double>(l.cols()) / (2.0 * static_cast<double>(l.rows()));
      return crawford_ferguson_criterion(l, kappa);
    };
  }
  // The orthogonal and oblique names get the same criterion here.
  if (name == "geominT" || name == "geominQ") {
    const double epsilon = options.epsilon;
    return [epsilon](const Eigen::MatrixXd& l) { return geomin_criterion(l, epsilon); };
  }
  if (name == "bentlerT" || name == "bentlerQ") return [](const Eigen::MatrixXd& l) { return bentler_criterion(l); };
  if (name == "quartimin") return [](const Eigen::MatrixXd& l) { return oblimin_criterion(l, 0.0); };
  // Every name not matched above, including a misspelt one, falls through to oblimin with
  // options.gamma.
  const double gamma = options.gamma;
  return [gamma](const Eigen::MatrixXd& l) { return oblimin_criterion(l, gamma); };
}

}  // namespace tarvona
