#include "figure/ticks.h"

#include <algorithm>
#include <cmath>

#include "text/number_text.h"

namespace tarvona::figure {
namespace {

// The tolerance that keeps a bound lying on a multiple of the step (up to
// rounding) from adding a tick beyond it.
constexpr double tolerance = 1e-9;

long long first_index(double low, double step) {
  return static_cast<long long>(std::floor(low / step + tolerance));
}
long long last_index(double high, double step) {
  return static_cast<long long>(std::ceil(high / step - tolerance));
}

// 1, 2 or 5 times a power of ten: the step whose ticks over [low, high] come
// nearest to `wanted` in number (the smaller step on a tie), with the
// decimals its labels need.
double nice_step(double low, double high, int wanted, bool whole, int* decimals) {
  const double raw = (high - low) / std::max(1, wanted - 1);
  const int exponent = static_cast<int>(std::floor(std::log10(raw)));
  double best = 0.0;
  long long best_miss = 0;
  for (int e = exponent - 1; e <= exponent + 1; ++e) {
    for (int multiple : {1, 2, 5}) {
      // Dividing by an exact power of ten keeps 0.2 as near to 2/10 as a double gets.
      const double step = e < 0 ? multiple / std::pow(10.0, -e) : multiple * std::pow(10.0, e);
      if (whole && step < 1.0) continue;
      const long long count = last_index(high, step) - first_index(low, step) + 1;
      const long long miss = count > wanted ? count - wanted : wanted - count;
      if (best == 0.0 || miss < best_miss) {
        best = step;
        best_miss = miss;
        *decimals = std::max(0, -e);
      }
    }
  }
  return best;
}

tick_set ticks_with_step(double low, double high, double step, int decimals) {
  tick_set ticks;
  ticks.step = step;
  ticks.decimals = decimals;
  // Indices, not repeated additions, so that no error piles up.
  const long long first = first_index(low, step);
  const long long last = std::max(first + 1, last_index(high, step));
  for (long long i = first; i <= last; ++i) {
    const double value = i == 0 ? 0.0 : static_cast<double>(i) * step;
    ticks.values.push_back(value);
    ticks.labels.push_back(tick_label(value, decimals));
  }
  return ticks;
}

void widen_empty_range(double* low, double* high) {
  if (*high > *low) return;
  const double half = *low == 0.0 ? 1.0 : std::fabs(*low) * 0.1;
  *low -= half;
  *high += half;
}

}  // namespace

tick_set nice_ticks(double low, double high, int wanted) {
  widen_empty_range(&low, &high);
  int decimals = 0;
  const double step = nice_step(low, high, std::max(2, wanted), false, &decimals);
  return ticks_with_step(low, high, step, decimals);
}

tick_set whole_number_ticks(double low, double high, int wanted) {
  widen_empty_range(&low, &high);
  int decimals = 0;
  const double step = nice_step(low, high, std::max(2, wanted), true, &decimals);
  return ticks_with_step(low, high, step, 0);
}

std::string tick_label(double value, int decimals) {
  std::string text(format_fixed(value, decimals).view());
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace tarvona::figure
