#!/usr/bin/python3
"""The whole -R -S analysis of a raw data file in numpy, for comparison with
a tarvona run on the same file: numpy.loadtxt, corrcoef, eigh, the factors
with eigenvalues of at least 1, varimax with Kaiser normalisation, scoring
weights and the unrotated and rotated scores of every observation, written
with 6 significant digits as tarvona writes its score files.

    bench/numpy_compare.py FILE.dat OUTPUT_DIR

run_whole_bench.sh times it beside tarvona; it prints the number of factors.
"""
import os
import sys

import numpy


def varimax(loadings, tolerance=1e-6, max_sweeps=100):
    """Kaiser-normalised varimax by pairwise planar rotations."""
    h = numpy.sqrt((loadings * loadings).sum(axis=1))
    a = loadings / h[:, None]
    p, m = a.shape
    for _ in range(max_sweeps):
        rotated = False
        for j in range(m - 1):
            for k in range(j + 1, m):
                x, y = a[:, j], a[:, k]
                u = x * x - y * y
                v = 2.0 * x * y
                num = 2.0 * (p * (u * v).sum() - u.sum() * v.sum())
                den = p * ((u * u).sum() - (v * v).sum()) - (u.sum() ** 2 - v.sum() ** 2)
                angle = 0.25 * numpy.arctan2(num, den)
                if abs(angle) < tolerance:
                    continue
                rotated = True
                c, s = numpy.cos(angle), numpy.sin(angle)
                a[:, j], a[:, k] = x * c + y * s, y * c - x * s
        if not rotated:
            break
    return a * h[:, None]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, output = sys.argv[1], sys.argv[2]
    with open(path) as data:
        p = int(data.readline().split()[1])
    x = numpy.loadtxt(path, skiprows=2, usecols=range(1, p + 1))
    r = numpy.corrcoef(x, rowvar=False)
    values, vectors = numpy.linalg.eigh(r)
    order = numpy.argsort(values)[::-1]
    values, vectors = values[order], vectors[:, order]
    m = max(1, int((values >= 1.0).sum()))
    unrotated = vectors[:, :m] * numpy.sqrt(values[:m])
    rotated = varimax(unrotated.copy())
    z = (x - x.mean(axis=0)) / x.std(axis=0)
    unrotated_weights = unrotated / values[:m]
    rotated_weights = numpy.linalg.solve(r, rotated)
    numpy.savetxt(os.path.join(output, "numpy.usc"), z @ unrotated_weights, fmt="%.6g")
    numpy.savetxt(os.path.join(output, "numpy.rsc"), z @ rotated_weights, fmt="%.6g")
    print(m)


if __name__ == "__main__":
    main()
