#!/usr/bin/env python3
"""Pairwise moments of a raw data file with missing values (NA), rounded once.

Each variable's mean and standard deviation (divisor n) come from its own
answers, each correlation from the observations that answer both of its
variables, computed from exact rationals (fractions.Fraction) the textbook
way, means first and deviations from them, and rounded once to the nearest
double. As a check on this script itself, numpy computes every correlation
again over the same rows (numpy.corrcoef) and must agree within 1e-12.

Prints "n J K COUNT" for every pair j <= k, "mean J REPR", "sd J REPR",
"r J K REPR" for j < k (REPR: Python's shortest round-trip text).
Usage: pairwise_reference.py DATA_FILE
"""

import os
import sys
from fractions import Fraction

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "association"))
from exact_moments_reference import rounded_square_root  # noqa: E402


def main():
    tokens = open(sys.argv[1]).read().split()
    n, p = int(tokens[0]), int(tokens[1])
    names = tokens[2 : 2 + p]
    rows = []
    position = 2 + p
    for _ in range(n):
        position += 1  # observation label
        rows.append([None if t == "NA" else Fraction(float(t)) for t in tokens[position : position + p]])
        position += p
    for j in range(p):
        answers = [row[j] for row in rows if row[j] is not None]
        mean = sum(answers) / len(answers)
        variance = sum((x - mean) ** 2 for x in answers) / len(answers)
        print("n", names[j], names[j], len(answers))
        print("mean", names[j], repr(float(mean)))
        print("sd", names[j], repr(rounded_square_root(variance)))
    for j in range(p):
        for k in range(j + 1, p):
            both = [(row[j], row[k]) for row in rows if row[j] is not None and row[k] is not None]
            count = len(both)
            mean_j = sum(x for x, _ in both) / count
            mean_k = sum(y for _, y in both) / count
            covariance = sum((x - mean_j) * (y - mean_k) for x, y in both)
            variance_j = sum((x - mean_j) ** 2 for x, _ in both)
            variance_k = sum((y - mean_k) ** 2 for _, y in both)
            magnitude = rounded_square_root(covariance * covariance / (variance_j * variance_k))
            r = -magnitude if covariance < 0 else magnitude
            pair = numpy.array([[float(x), float(y)] for x, y in both])
            check = numpy.corrcoef(pair[:, 0], pair[:, 1])[0, 1]
            if abs(check - r) > 1e-12:
                sys.exit("numpy disagrees for %s %s: %r against %r" % (names[j], names[k], check, r))
            print("n", names[j], names[k], count)
            print("r", names[j], names[k], repr(r))


if __name__ == "__main__":
    main()
