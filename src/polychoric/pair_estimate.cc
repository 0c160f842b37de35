#include "polychoric/pair_estimate.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "polychoric/bivariate_normal.h"

namespace tarvona {

namespace {

// The category bounds of an item: -inf, the thresholds, +inf.
std::vector<double> bounds_of(const std::vector<double>& thresholds) {
  std::vector<double> bounds;
  bounds.reserve(thresholds.size() + 2);
  bounds.push_back(-INFINITY);
  bounds.insert(bounds.end(), thresholds.begin(), thresholds.end());
  bounds.push_back(INFINITY);
  return bounds;
}

// A rough start: the correlation of the category numbers.
double category_correlation(const long long* counts, std::size_t rows, std::size_t columns) {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::size_t a = 0; a < rows; ++a) {
    for (std::size_t b = 0; b < columns; ++b) {
      const double count = static_cast<double>(counts[a * columns + b]);
      const double x = static_cast<double>(a);
      const double y = static_cast<double>(b);
      n += count;
      sx += count * x;
      sy += count * y;
      sxx += count * x * x;
      syy += count * y * y;
      sxy += count * x * y;
    }
  }
  const double vx = sxx - sx * sx / n;
  const double vy = syy - sy * sy / n;
  if (!(vx > 0.0) || !(vy > 0.0)) return 0.0;
  const double r = (sxy - sx * sy / n) / std::sqrt(vx * vy);
  return std::fmax(-0.99, std::fmin(0.99, r));
}

}  // namespace

table_likelihood table_log_likelihood(const long long* counts, const std::vector<double>& row_thresholds,
                                      const std::vector<double>& column_thresholds, double rho) {
  const std::vector<double> row_bounds = bounds_of(row_thresholds);
  const std::vector<double> column_bounds = bounds_of(column_thresholds);
  const std::size_t rows = row_thresholds.size() + 1;
  const std::size_t columns = column_thresholds.size() + 1;
  const std::size_t stride = columns + 1;
  // At every corner of the grid: the distribution function, the density
  // (its derivative in rho) and the density's derivative in rho.
  std::vector<double> cdf((rows + 1) * stride), density((rows + 1) * stride), slope((rows + 1) * stride);
  for (std::size_t a = 0; a <= rows; ++a) {
    for (std::size_t b = 0; b <= columns; ++b) {
      const double x = row_bounds[a];
      const double y = column_bounds[b];
      cdf[a * stride + b] = bivariate_normal_cdf(x, y, rho);
      density[a * stride + b] = bivariate_normal_density(x, y, rho);
      slope[a * stride + b] = bivariate_normal_density_slope(x, y, rho);
    }
  }
  table_likelihood result;
  for (std::size_t a = 0; a < rows; ++a) {
    for (std::size_t b = 0; b < columns; ++b) {
      const long long count = counts[a * columns + b];
      if (count == 0) continue;
      const std::size_t low = a * stride + b;
      const std::size_t high = (a + 1) * stride + b;
      const double p = cdf[high + 1] - cdf[low + 1] - cdf[high] + cdf[low];
      if (!(p > 0.0)) return {-std::numeric_limits<double>::infinity(), 0.0, 0.0};
      const double dp = density[high + 1] - density[low + 1] - density[high] + density[low];
      const double ddp = slope[high + 1] - slope[low + 1] - slope[high] + slope[low];
      const double n = static_cast<double>(count);
      result.value += n * std::log(p);
      result.slope += n * dp / p;
      result.curvature += n * (ddp / p - (dp / p) * (dp / p));
    }
  }
  return result;
}

pair_estimate estimate_pair(const long long* counts, const std::vector<double>& row_thresholds,
                            const std::vector<double>& column_thresholds) {
  const std::size_t rows = row_thresholds.size() + 1;
  const std::size_t columns = column_thresholds.size() + 1;
  pair_estimate estimate;
  // The score (the likelihood's slope) and the curvature at rho.
  const auto score_at = [&](double rho) {
    ++estimate.iterations;
    table_likelihood here = table_log_likelihood(counts, row_thresholds, column_thresholds, rho);
    // A counted cell without probability: rho is past the maximum, on the
    // side of the bound it is closer to.
    if (here.value == -std::numeric_limits<double>::infinity()) here.slope = rho > 0.0 ? -1.0 : 1.0;
    // Flat to the last bit near a bound: every density at the grid's
    // corners has underflowed, so the likelihood has reached its limit.
    if (here.slope == 0.0 && here.curvature == 0.0 && std::fabs(rho) > 0.9) here.slope = rho;
    return here;
  };
  // Newton's method on the score, kept inside the interval (low, high) that
  // is known to hold the maximum: the score is positive below it and
  // negative above. A step that leaves the interval, or a point where the
  // likelihood is not concave, bisects it instead. Close to a bound the
  // score is looked at next to the bound once: a likelihood still rising
  // there rises all the way (Newton's steps would only creep towards it).
  const double edge = 1.0 - rho_tolerance;
  double low = -1.0;
  double high = 1.0;
  bool probed_high = false;
  bool probed_low = false;
  double rho = category_correlation(counts, rows, columns);
  while (estimate.iterations < 200) {
    const table_likelihood here = score_at(rho);
    if (here.slope == 0.0) break;
    if (here.slope > 0.0) {
      low = rho;
      if (rho > 0.99 && !probed_high) {
        probed_high = true;
        if (score_at(edge).slope >= 0.0) {
          estimate.bound = 1;
          break;
        }
        high = edge;
      }
    } else {
      high = rho;
      if (rho < -0.99 && !probed_low) {
        probed_low = true;
        if (score_at(-edge).slope <= 0.0) {
          estimate.bound = -1;
          break;
        }
        low = -edge;
      }
    }
    double next = here.curvature < 0.0 ? rho - here.slope / here.curvature : NAN;
    // A Newton step below the tolerance ends the search even when it lands
    // on an end of the interval (a last step smaller than rho's spacing).
    if (std::fabs(next - rho) < rho_tolerance) {
      if (next >= low && next <= high) rho = next;
      break;
    }
    if (!(next > low && next < high)) next = (low + high) / 2.0;
    const bool converged = std::fabs(next - rho) < rho_tolerance;
    rho = next;
    if (converged) break;
  }
  estimate.rho = estimate.bound != 0 ? estimate.bound : rho;
  return estimate;
}

}  // namespace tarvona
