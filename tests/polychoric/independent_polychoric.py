"""Polychoric correlations computed apart from the C++ code, for its tests.

The bivariate normal distribution function comes from Owen's T function
(scipy.special.owens_t), the thresholds from scipy's normal quantiles, and
rho is the root of the analytic score found by Brent's method.

  cdf H K RHO [H K RHO ...]     prints "cdf P1 P2 ..."
  table ROWS COLUMNS N11 N12 ...  prints "rows T1 ...", "columns T1 ...", "rho R"
  smooth P R11 R12 ...          prints "smoothed R11 R12 ..." (psych's cor.smooth)
"""
import math
import sys

import numpy as np
from scipy import optimize, special, stats


def phi(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def bvn(h, k, r):
    if h == -math.inf or k == -math.inf:
        return 0.0
    if h == math.inf:
        return phi(k)
    if k == math.inf:
        return phi(h)
    if r >= 1.0:
        return phi(min(h, k))
    if r <= -1.0:
        return max(0.0, phi(h) - phi(-k))
    s = math.sqrt((1.0 - r) * (1.0 + r))
    if h == 0.0 and k == 0.0:
        return 0.25 + math.asin(r) / (2.0 * math.pi)
    if h == 0.0:
        return 0.5 * phi(k) - special.owens_t(k, -r / s)
    if k == 0.0:
        return 0.5 * phi(h) - special.owens_t(h, -r / s)
    beta = 0.0 if h * k > 0.0 else 0.5
    return (0.5 * phi(h) + 0.5 * phi(k) - special.owens_t(h, (k - r * h) / (h * s))
            - special.owens_t(k, (h - r * k) / (k * s)) - beta)


def density(x, y, r):
    if not (math.isfinite(x) and math.isfinite(y)):
        return 0.0
    one_less = 1.0 - r * r
    return math.exp(-(x * x - 2 * r * x * y + y * y) / (2 * one_less)) / (2 * math.pi * math.sqrt(one_less))


def thresholds(margin):
    n = sum(margin)
    return [stats.norm.ppf(c / n) for c in np.cumsum(margin)[:-1]]


def score(table, a, b, r):
    bounds_a = [-math.inf] + a + [math.inf]
    bounds_b = [-math.inf] + b + [math.inf]
    total = 0.0
    for i in range(len(a) + 1):
        for j in range(len(b) + 1):
            if table[i][j] == 0:
                continue
            p = (bvn(bounds_a[i + 1], bounds_b[j + 1], r) - bvn(bounds_a[i], bounds_b[j + 1], r)
                 - bvn(bounds_a[i + 1], bounds_b[j], r) + bvn(bounds_a[i], bounds_b[j], r))
            dp = (density(bounds_a[i + 1], bounds_b[j + 1], r) - density(bounds_a[i], bounds_b[j + 1], r)
                  - density(bounds_a[i + 1], bounds_b[j], r) + density(bounds_a[i], bounds_b[j], r))
            if p <= 0.0:  # past the maximum, towards the nearer bound
                return -math.copysign(1e300, r)
            total += table[i][j] * dp / p
    return total


def main(args):
    mode = args[0]
    if mode == "cdf":
        values = [float(v) for v in args[1:]]
        print("cdf", " ".join(repr(bvn(*values[i:i + 3])) for i in range(0, len(values), 3)))
    elif mode == "table":
        rows, columns = int(args[1]), int(args[2])
        table = np.array([int(v) for v in args[3:]]).reshape(rows, columns)
        a = thresholds(table.sum(axis=1))
        b = thresholds(table.sum(axis=0))
        rho = optimize.brentq(lambda r: score(table, a, b, r), -0.999, 0.999, xtol=1e-15, rtol=1e-15)
        print("rows", " ".join(repr(float(t)) for t in a))
        print("columns", " ".join(repr(float(t)) for t in b))
        print("rho", repr(rho))
    elif mode == "smooth":
        p = int(args[1])
        r = np.array([float(v) for v in args[2:]]).reshape(p, p)
        values, vectors = np.linalg.eigh(r)
        values[values < 1e-12] = 100 * 1e-12
        values = values * p / values.sum()
        rebuilt = vectors @ np.diag(values) @ vectors.T
        scale = np.sqrt(np.diag(rebuilt))
        print("smoothed", " ".join(repr(float(v)) for v in (rebuilt / np.outer(scale, scale)).ravel()))


if __name__ == "__main__":
    main(sys.argv[1:])
