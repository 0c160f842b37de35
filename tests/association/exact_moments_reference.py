#!/usr/bin/env python3
"""Exact standard deviations and correlations of a raw data file, rounded once.

Independent of the program's arithmetic: every value is read as Python reads
it (float), taken as an exact rational (fractions.Fraction), and the moments
are found the textbook way, means first and then deviations from them, with
no rounding at all. The square roots are bracketed between consecutive
multiples of 2^-t (math.isqrt) with t growing until both ends round to the
same double, or the root is exact.

Prints one line per variable: "sd NAME REPR", then one line per pair j < k:
"r NAME_J NAME_K REPR", where REPR is Python's shortest round-trip text of
the double. A variable with a variance of exactly 0 is printed as
"sd NAME zero". Then, for every pair j <= k, the exact sum of the products
x_j * x_k: "p NAME_J NAME_K HEX EXPONENT", the sum being the signed
hexadecimal whole number HEX (odd, or 0) times 2^EXPONENT.
Usage: exact_moments_reference.py DATA_FILE

With --loadings: instead, the principal-component loadings (eigenvalues of
at least 1) of the exact correlations as a result file holds them (6
significant digits), by numpy's eigh: one line "NAME L1 L2 ..." per variable,
each column signed so that its largest loading is positive, 5 decimals.
Usage: exact_moments_reference.py --loadings DATA_FILE
"""

import math
import sys
from fractions import Fraction


def rounded_square_root(q):
    """The double nearest to the square root of the rational q >= 0."""
    if q == 0:
        return 0.0
    t = 80 - (q.numerator.bit_length() - q.denominator.bit_length()) // 2
    while True:
        scaled = q * Fraction(4) ** t
        floor = scaled.numerator // scaled.denominator
        root = math.isqrt(floor)
        low = Fraction(root) / Fraction(2) ** t
        high = Fraction(root + 1) / Fraction(2) ** t
        if root * root == scaled:
            return float(low)
        if float(low) == float(high):
            return float(low)
        t += 64


def print_loadings(names, correlations):
    import numpy

    values, vectors = numpy.linalg.eigh(numpy.array(correlations))
    order = numpy.argsort(-values)
    kept = [i for i in order if values[i] >= 1.0]
    columns = []
    for i in kept:
        column = vectors[:, i] * numpy.sqrt(values[i])
        if column[numpy.argmax(numpy.abs(column))] < 0:
            column = -column
        columns.append(column)
    for j, name in enumerate(names):
        print(name, " ".join("%.5f" % column[j] for column in columns))


def main():
    loadings = sys.argv[1] == "--loadings"
    if loadings:
        del sys.argv[1]
    tokens = open(sys.argv[1]).read().split()
    n, p = int(tokens[0]), int(tokens[1])
    names = tokens[2 : 2 + p]
    rows = []
    position = 2 + p
    for _ in range(n):
        position += 1  # observation label
        rows.append([Fraction(float(token)) for token in tokens[position : position + p]])
        position += p
    means = [sum(row[j] for row in rows) / n for j in range(p)]
    deviations = [[row[j] - means[j] for j in range(p)] for row in rows]
    variances = [sum(d[j] * d[j] for d in deviations) / n for j in range(p)]
    if loadings:
        correlations = [[1.0] * p for _ in range(p)]
        for j in range(p):
            for k in range(j + 1, p):
                covariance = sum(d[j] * d[k] for d in deviations) / n
                magnitude = rounded_square_root(covariance * covariance / (variances[j] * variances[k]))
                # As the result file holds it, and as extraction reads it back.
                correlations[j][k] = correlations[k][j] = float("%.6g" % (-magnitude if covariance < 0 else magnitude))
        print_loadings(names, correlations)
        return
    for j in range(p):
        if variances[j] == 0:
            print("sd", names[j], "zero")
        else:
            print("sd", names[j], repr(rounded_square_root(variances[j])))
    for j in range(p):
        for k in range(j + 1, p):
            if variances[j] == 0 or variances[k] == 0:
                continue
            covariance = sum(d[j] * d[k] for d in deviations) / n
            magnitude = rounded_square_root(covariance * covariance / (variances[j] * variances[k]))
            print("r", names[j], names[k], repr(-magnitude if covariance < 0 else magnitude))
    for j in range(p):
        for k in range(j, p):
            total = sum(row[j] * row[k] for row in rows)
            exponent = -(total.denominator.bit_length() - 1)  # a power of two
            whole = total.numerator
            while whole != 0 and whole % 2 == 0:
                whole //= 2
                exponent += 1
            print("p", names[j], names[k], hex(whole), exponent if whole != 0 else 0)


if __name__ == "__main__":
    main()
