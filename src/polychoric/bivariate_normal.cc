/*
 * Computes the standard normal and bivariate normal distribution functions, the bivariate density
 * and that density's derivative in rho. bivariate_normal_cdf handles infinite limits itself and
 * otherwise passes the negated limits to upper_orthant, because P(X < h, Y < k) = P(-X > -h, -Y >
 * -k) with the same correlation. upper_orthant picks a Gauss-Legendre rule by |rho| and then one
 * of two integrals: one for moderate correlation, one for correlation near ±1. The density and its
 * slope are evaluated at grid corners by the likelihood code.
 */
#include "polychoric/bivariate_normal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvona {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Gauss-Legendre nodes (the negative half; the rule is symmetric) and
// weights of 6, 12 and 20 points: the fewer, the closer rho is to 0.
struct legendre_rule {
  int half;
  double node[10];
  double weight[10];
};

constexpr legendre_rule rule6 = {
    3,
    {-0.932469514203152, -0.6612093864662645, -0.23861918608319693},
    {0.17132449237916975, 0.36076157304813894, 0.46791393457269137}};
constexpr legendre_rule rule12 = {
    6,
    {-0.9815606342467192, -0.9041172563704748, -0.7699026741943047, -0.5873179542866175, -0.3678314989981802,
     -0.1252334085114689},
    {0.04717533638651202, 0.10693932599531888, 0.1600783285433461, 0.20316742672306565, 0.23349253653835464,
     0.2491470458134027}};
constexpr legendre_rule rule20 = {
    10,
    {-0.9931285991850949, -0.9639719272779138, -0.9122344282513258, -0.8391169718222188, -0.7463319064601508,
     -0.636053680726515, -0.5108670019508271, -0.37370608871541955, -0.2277858511416451, -0.07652652113349734},
    {0.017614007139153273, 0.04060142980038622, 0.06267204833410944, 0.08327674157670467, 0.10193011981724026,
     0.11819453196151825, 0.13168863844917653, 0.14209610931838187, 0.14917298647260366, 0.15275338713072578}};

// P(X > h, Y > k) for finite h, k, by Drezner and Wesolowsky's integral in
// the form of Genz (2004): Plackett's integral over asin(rho) for
// |rho| < 0.925, and for larger |rho| an expansion around the singular
// distribution at |rho| = 1 with the rest integrated numerically.
double upper_orthant(double h, double k, double rho) {
  const double size = std::fabs(rho);
  // Example: |rho| = 0.2 uses 6 points, 0.5 uses 12, 0.8 uses 20.
  const legendre_rule& rule = size < 0.3 ? rule6 : size < 0.75 ? rule12 : rule20;
  double hk = h * k;
  double sum = 0.0;
  if (size < 0.925) {
    const double hs = (h * h + k * k) / 2.0;
    const double asr = std::asin(rho);
    // Only half of each symmetric rule is stored, so each stored node is used together with its
    // mirror. Both are mapped from [-1, 1] to a fraction of asin(rho) through (t + 1) / 2.
    for (int i = 0; i < rule.half; ++i) {
      double sn = std::sin(asr * (rule.node[i] + 1.0) / 2.0);
      sum += rule.weight[i] * std::exp((sn * hk - hs) / (1.0 - sn * sn));
      sn = std::sin(asr * (-rule.node[i] + 1.0) / 2.0);
      sum += rule.weight[i] * std::exp((sn * hk - hs) / (1.0 - sn * sn));
    }
    // The integral gives the change from rho = 0, so the independent-case probability
    // normal_cdf(-h) * normal_cdf(-k) is added on.
    return sum * asr / (2.0 * two_pi) + normal_cdf(-h) * normal_cdf(-k);
  }
  // A negative rho is handled as a positive one by negating k and hk; the sign is undone after the
  // expansion.
  if (rho < 0.0) {
    k = -k;
    hk = -hk;
  }
  // At |rho| exactly 1 this block is skipped, sum stays 0, and only the singular-distribution
  // terms that follow remain.
  if (size < 1.0) {
    const double as = (1.0 - rho) * (1.0 + rho);
    double a = std::sqrt(as);
    const double bs = (h - k) * (h - k);
    const double c = (4.0 - hk) / 8.0;
    const double d = (12.0 - hk) / 16.0;
    sum = a * std::exp(-(bs / as + hk) / 2.0) *
          (1.0 - c * (bs - as) * (1.0 - d * bs / 5.0) / 3.0 + c * d * as * as / 5.0);
    if (hk > -160.0) {
      const double b = std::sqrt(bs);
      sum -= std::exp(-hk / 2.0) * std::sqrt(two_pi) * normal_cdf(-b / a) * b * (1.0 - c * bs * (1.0 - d * bs / 5.0) / 3.0);
    }
    a /= 2.0;
    for (int i = 0; i < rule.half; ++i) {
      for (const double node : {rule.node[i], -rule.node[i]}) {
        const double xs = (a * (node + 1.0)) * (a * (node + 1.0));
        const double rs = std::sqrt(1.0 - xs);
        const double exponent = -(bs / xs + hk) / 2.0;
        if (exponent > -100.0) {
          sum += a * rule.weight[i] * std::exp(exponent) *
                 (std::exp(-hk * xs / (2.0 * (1.0 + rs) * (1.0 + rs))) / rs - (1.0 + c * xs * (1.0 + d * xs)));
        }
      }
    }
    sum = -sum / two_pi;
  }
  // For positive correlation the singular part is P(X > max(h, k)).
  if (rho > 0.0) return sum + normal_cdf(-std::max(h, k));
  sum = -sum;
  // Both branches compute normal_cdf(k) - normal_cdf(h). When h >= 0 it is written with upper
  // tails so that both terms stay small.
  if (k > h) sum += h < 0.0 ? normal_cdf(k) - normal_cdf(h) : normal_cdf(-h) - normal_cdf(-k);
  return sum;
}

}  // namespace

// Phi(x) = erfc(-x / sqrt 2) / 2, which keeps relative precision far into the lower tail.
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

double bivariate_normal_cdf(double h, double k, double rho) {
  // The -infinity checks come first, so a pair such as (-inf, +inf) gives 0.
  if (h == -INFINITY || k == -INFINITY) return 0.0;
  if (h == INFINITY) return normal_cdf(k);
  if (k == INFINITY) return normal_cdf(h);
  // Small negative results from rounding are clamped to 0.
  return std::max(0.0, upper_orthant(-h, -k, rho));
}

double bivariate_normal_density(double x, double y, double rho) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
  // one_less is 1 - rho^2, so this requires |rho| < 1 as the header states.
  const double one_less = (1.0 - rho) * (1.0 + rho);
  const double form = x * x - 2.0 * rho * x * y + y * y;
  return std::exp(-form / (2.0 * one_less)) / (two_pi * std::sqrt(one_less));
}

double bivariate_normal_density_slope(double x, double y, double rho) {
  const double density = bivariate_normal_density(x, y, rho);
  // A zero density (an infinite coordinate or underflow) returns 0 directly.
  if (density == 0.0) return 0.0;
  const double one_less = (1.0 - rho) * (1.0 + rho);
  const double form = x * x - 2.0 * rho * x * y + y * y;
  // d log f / d rho = (rho + xy) / (1 - rho^2) - rho Q / (1 - rho^2)^2, with Q = x^2 - 2 rho x y +
  // y^2, multiplied by the density.
  return density * ((rho + x * y) / one_less - rho * form / (one_less * one_less));
}

}  // namespace tarvona
