// The varimax iteration in memory: pair angles against the criterion they
// maximise, the threshold, the sweep loop and its cap, and reflection.
#include "rotation/varimax_sweeps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarvona {
namespace {

// Varimax criterion of factors stored one per row: the sum over factors of
// n * sum(a^4) - (sum(a^2))^2.
double criterion(const matrix& factors) {
  double total = 0.0;
  for (int j = 0; j < factors.nrows(); ++j) {
    double squares = 0.0;
    double fourth = 0.0;
    for (int k = 0; k < factors.ncols(); ++k) {
      double a2 = factors.at(j, k) * factors.at(j, k);
      squares += a2;
      fourth += a2 * a2;
    }
    total += factors.ncols() * fourth - squares * squares;
  }
  return total;
}

matrix turned(matrix factors, int p, int q, double angle) {
  rotate_pair(factors.row(p), factors.row(q), factors.ncols(), angle);
  return factors;
}

TEST(PairAngleTest, MaximisesThePairCriterionInEveryQuadrant) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> loading(-1.0, 1.0);
  int negative_den_positive_num = 0;
  int negative_den_negative_num = 0;
  int positive_den = 0;
  for (int trial = 0; trial < 300; ++trial) {
    int n = 3 + trial % 9;
    matrix factors(2, n);
    for (int k = 0; k < n; ++k) {
      factors.at(0, k) = loading(generator);
      factors.at(1, k) = loading(generator);
    }
    // Classify the case with the textbook numerator and denominator.
    double su = 0, suu = 0, sv = 0, svv = 0, suv = 0;
    for (int k = 0; k < n; ++k) {
      double x = factors.at(0, k), y = factors.at(1, k);
      double u = x * x - y * y, v = 2 * x * y;
      su += u, suu += u * u, sv += v, svv += v * v, suv += u * v;
    }
    double num = 2 * (n * suv - su * sv);
    double den = (n * suu - su * su) - (n * svv - sv * sv);
    if (den >= 0)
      ++positive_den;
    else if (num >= 0)
      ++negative_den_positive_num;
    else
      ++negative_den_negative_num;

    double angle = pair_angle(factors.row(0), factors.row(1), n);
    ASSERT_LE(std::fabs(angle), M_PI / 4 + 1e-12);
    double best = criterion(turned(factors, 0, 1, angle));
    for (double step : {0.01, 0.05, 0.2, 0.5, 1.0}) {
      EXPECT_GE(best + 1e-9, criterion(turned(factors, 0, 1, angle + step))) << "trial " << trial;
      EXPECT_GE(best + 1e-9, criterion(turned(factors, 0, 1, angle - step))) << "trial " << trial;
    }
  }
  EXPECT_GT(positive_den, 0);
  EXPECT_GT(negative_den_positive_num, 0);
  EXPECT_GT(negative_den_negative_num, 0);
}

// Two variables at (c, s) and (-s, c) turned by about atan(s / c) away from
// simple structure: the pair angle is that tilt. Searching a few ulps of s
// and c finds tilts whose computed angle is exactly the given value.
matrix tilted_pair_with_angle(double target) {
  double s0 = std::sin(target);
  double c0 = std::cos(target);
  for (int i = 0; i <= 100; ++i) {
    for (int j = 0; j <= 140; ++j) {
      double s = s0 + (i % 2 ? 1 : -1) * (i / 2) * std::ldexp(1.0, -58);
      double c = c0 + (j % 2 ? 1 : -1) * (j / 2) * std::ldexp(1.0, -53);
      double values[] = {c, -s, s, c};
      matrix factors(2, 2, values);
      if (pair_angle(factors.row(0), factors.row(1), 2) == target) return factors;
    }
  }
  ADD_FAILURE() << "no configuration with angle " << target;
  return matrix(2, 2);
}

TEST(SweepTest, AnAngleOfExactlyTheThresholdIsAppliedAndSweepsAgain) {
  matrix factors = tilted_pair_with_angle(min_rotation_angle);
  matrix before = factors;
  sweep_count count = run_sweeps(factors);
  EXPECT_EQ(count.sweeps, 2);
  EXPECT_FALSE(count.capped);
  EXPECT_NE(factors.at(0, 1), before.at(0, 1));
  EXPECT_NEAR(factors.at(0, 1), 0.0, 1e-12);  // turned back to simple structure
}

TEST(SweepTest, AnAngleJustBelowTheThresholdLeavesThePair) {
  matrix factors = tilted_pair_with_angle(std::nextafter(min_rotation_angle, 0.0));
  matrix before = factors;
  sweep_count count = run_sweeps(factors);
  EXPECT_EQ(count.sweeps, 1);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(factors.at(0, k), before.at(0, k));
    EXPECT_EQ(factors.at(1, k), before.at(1, k));
  }
}

TEST(SweepTest, TwoFactorsRepeatTheirPairUntilItsAngleIsBelowTheThreshold) {
  double values[] = {0.9, 0.7, 0.2, 0.3, -0.1,  //
                     0.4, 0.6, 0.8, 0.7, 0.9};
  matrix factors(2, 5, values);
  ASSERT_TRUE(angle_is_applied(pair_angle(factors.row(0), factors.row(1), 5)));
  sweep_count count = run_sweeps(factors);
  // One pair: its angle is optimal at once, so the second sweep finds ~0.
  EXPECT_EQ(count.sweeps, 2);
  EXPECT_FALSE(angle_is_applied(pair_angle(factors.row(0), factors.row(1), 5)));
}

// Every variable on one factor only: each pair's numerator is exactly 0.
TEST(SweepTest, SimpleStructureNeedsOneSweepAndStaysUntouched) {
  double values[] = {0.9, 0.8, 0.0, 0.0,  0.0,  //
                     0.0, 0.0, 0.7, 0.0,  0.0,  //
                     0.0, 0.0, 0.0, -0.9, 0.6};
  matrix factors(3, 5, values);
  matrix before = factors;
  sweep_count count = run_sweeps(factors);
  EXPECT_EQ(count.sweeps, 1);
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(factors.at(j, k), before.at(j, k));
  }
}

// The 24-cell turned by exact decimal plane rotations: its varimax criterion
// is the same for every rotation, so each pair angle is rounding noise.
matrix flat_configuration() {
  std::vector<std::vector<double>> rows;
  for (int axis = 0; axis < 4; ++axis) {
    for (double sign : {1.0, -1.0}) {
      std::vector<double> row(4, 0.0);
      row[static_cast<std::size_t>(axis)] = sign;
      rows.push_back(row);
    }
  }
  for (int bits = 0; bits < 16; ++bits) {
    std::vector<double> row(4);
    for (int j = 0; j < 4; ++j) row[static_cast<std::size_t>(j)] = (bits >> j & 1) ? -0.5 : 0.5;
    rows.push_back(row);
  }
  const double c1 = 0.6, s1 = 0.8, c2 = 0.28, s2 = 0.96;
  int n = static_cast<int>(rows.size());
  matrix factors(4, n);
  for (int k = 0; k < n; ++k) {
    const std::vector<double>& v = rows[static_cast<std::size_t>(k)];
    double turned_row[] = {v[0] * c1 - v[1] * s1, v[0] * s1 + v[1] * c1, v[2] * c2 - v[3] * s2,
                           v[2] * s2 + v[3] * c2};
    double length = 0.0;
    for (double value : turned_row) length += value * value;
    length = std::sqrt(length);
    for (int j = 0; j < 4; ++j) factors.at(j, k) = turned_row[j] / length;
  }
  return factors;
}

TEST(SweepTest, FlatCriterionStopsAtTheSweepLimit) {
  matrix factors = flat_configuration();
  sweep_count count = run_sweeps(factors, 10);
  EXPECT_TRUE(count.capped);
  EXPECT_EQ(count.sweeps, 10);
}

TEST(SweepTest, FlatCriterionStillSettlesUnderTheDefaultLimit) {
  matrix factors = flat_configuration();
  sweep_count count = run_sweeps(factors);
  EXPECT_FALSE(count.capped);
  EXPECT_GT(count.sweeps, 10);
  EXPECT_LT(count.sweeps, max_varimax_sweeps);
}

TEST(ReflectionTest, OnlyFactorsWithEveryLoadingNegativeAreReflected) {
  struct reflection_case {
    std::vector<double> column;
    std::vector<double> expected;
  };
  const double nan = std::nan("");
  const std::vector<reflection_case> cases = {
      {{-0.8, -0.1, -0.6}, {0.8, 0.1, 0.6}},
      {{-0.8, 0.0, -0.6}, {-0.8, 0.0, -0.6}},  // a zero is not negative
      {{-0.8, -0.7, 0.01}, {-0.8, -0.7, 0.01}},
      {{0.8, 0.7, 0.6}, {0.8, 0.7, 0.6}},
      {{-0.8, nan, -0.6}, {0.8, nan, 0.6}},  // not a number counts as negative
  };
  for (const reflection_case& test : cases) {
    matrix pattern(3, 2);
    for (int k = 0; k < 3; ++k) {
      pattern.at(k, 0) = 0.5;
      pattern.at(k, 1) = test.column[static_cast<std::size_t>(k)];
    }
    reflect_negative_factors(pattern);
    for (int k = 0; k < 3; ++k) {
      double expected = test.expected[static_cast<std::size_t>(k)];
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(pattern.at(k, 1)));
      } else {
        EXPECT_EQ(pattern.at(k, 1), expected) << "row " << k << " of " << test.column[0];
      }
      EXPECT_EQ(pattern.at(k, 0), 0.5);
    }
  }
}

}  // namespace
}  // namespace tarvona
