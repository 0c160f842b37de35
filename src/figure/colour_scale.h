// A diverging colour scale centred on zero, for signed values such as
// loadings: blue for negative, white at zero, red for positive, from
// ColorBrewer's RdBu scheme, symmetric around zero up to +-limit.
#pragma once

#include "figure/colour.h"

namespace tarvona::figure {

class diverging_scale {
 public:
  /// A scale reaching its strongest colours at -limit and +limit (limit > 0).
  explicit diverging_scale(double limit);

  /// The colour of `value`; values beyond the limit take the end colours.
  rgb operator()(double value) const;
  double limit() const { return limit_; }

 private:
  double limit_;
};

}  // namespace tarvona::figure
