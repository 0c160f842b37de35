// The varimax iteration on Kaiser-normalised loadings: the angle that
// maximises the varimax criterion of one factor pair, the plane rotation of
// that pair, and the sweeps that repeat both over every pair until no pair
// turns by the threshold angle. Factors are stored one per row here (the
// transpose of a factor pattern), so each pair works on two contiguous rows.
#pragma once

#include "matrix/matrix.h"

namespace tarvona {

/// Smallest pair angle, in radians, that is applied (about one degree).
inline constexpr double min_rotation_angle = 0.0175;
/// Safety cap: a pair whose criterion is flat turns by rounding noise forever.
inline constexpr long max_varimax_sweeps = 100000;

/// The varimax angle of the pair x, y (n loadings each), a quarter of the
/// arctangent of num / den brought into the right quadrant.
double pair_angle(const double* x, const double* y, int n);

/// True when an angle is applied: |angle| >= min_rotation_angle (never NaN).
bool angle_is_applied(double angle);

/// Turns x and y (n loadings each) by angle: x' = x c + y s, y' = y c - x s.
void rotate_pair(double* x, double* y, int n, double angle);

struct sweep_count {
  long sweeps = 0;
  bool capped = false;  ///< the sweep limit ended the loop, not convergence
};

/// Sweeps the pairs (0,1), (0,2), ..., (m-2,m-1) of `factors` (m factors in
/// rows, n loadings in columns), each pair turned at once, until a sweep
/// turns no pair or `sweep_limit` sweeps have run.
sweep_count run_sweeps(matrix& factors, long sweep_limit = max_varimax_sweeps);

/// Replaces every factor (column) whose loadings are all negative, or not a
/// number, by its absolute values. A factor with one loading >= 0.0 is kept.
void reflect_negative_factors(matrix& pattern);

}  // namespace tarvona
