#include "rotation/varimax_sweeps.h"

#include <cmath>

namespace tarvona {

double pair_angle(const double* x, const double* y, int n) {
  // Five sums in one pass; each is still accumulated over k in ascending
  // order, so the bits equal five separate passes.
  double su = 0.0;
  double suu = 0.0;
  double sv = 0.0;
  double svv = 0.0;
  double suv = 0.0;
  for (int k = 0; k < n; ++k) {
    double u = x[k] * x[k] - y[k] * y[k];
    double v = x[k] * y[k];
    su += u;
    suu += u * u;
    sv += v;
    svv += v * v;
    suv += u * v;
  }
  double count = n;
  // The cross term is x*y rather than 2*x*y, hence the factors 4. The
  // grouping of den is kept exactly: results must stay bit-identical.
  double num = 4.0 * (count * suv - su * sv);
  double den = ((count * suu - su * su) - (4.0 * count) * svv) + (4.0 * sv) * sv;
  double t = std::atan(num / den);
  if (den < 0.0) {
    // Adding 2*pi and then subtracting pi differs from adding pi in the
    // last bit; this two-step form is the one that defines the results.
    if (num >= 0.0) t += 6.283185307179586;
    t -= 3.141592653589793;
  }
  return t * 0.25;
}

bool angle_is_applied(double angle) { return std::fabs(angle) >= min_rotation_angle; }

void rotate_pair(double* x, double* y, int n, double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  for (int k = 0; k < n; ++k) {
    double old_x = x[k];
    double old_y = y[k];
    x[k] = old_x * c + old_y * s;
    y[k] = old_y * c - old_x * s;
  }
}

sweep_count run_sweeps(matrix& factors, long sweep_limit) {
  int m = factors.nrows();
  int n = factors.ncols();
  sweep_count count;
  bool rotated = true;
  while (rotated) {
    if (count.sweeps >= sweep_limit) {
      count.capped = true;
      break;
    }
    ++count.sweeps;
    rotated = false;
    for (int p = 0; p < m - 1; ++p) {
      for (int q = p + 1; q < m; ++q) {
        double angle = pair_angle(factors.row(p), factors.row(q), n);
        if (!angle_is_applied(angle)) continue;
        rotate_pair(factors.row(p), factors.row(q), n, angle);
        rotated = true;
      }
    }
  }
  return count;
}

void reflect_negative_factors(matrix& pattern) {
  int n = pattern.nrows();
  for (int j = 0; j < pattern.ncols(); ++j) {
    int negative = 0;
    for (int k = 0; k < n; ++k) {
      double value = pattern.at(k, j);
      if (value < 0.0 || std::isnan(value)) ++negative;
    }
    if (negative != n) continue;
    for (int k = 0; k < n; ++k) pattern.at(k, j) = std::fabs(pattern.at(k, j));
  }
}

}  // namespace tarvona
