#!/usr/bin/python3
"""The measures of tarvona-check computed independently with numpy, for the
tests to compare with: KMO, MSA, SMC, determinant, Bartlett's test, the
eigenvalues of R and of the reduced R, and Velicer's MAP in both forms.

Usage: independent_measures.py DATA_FILE
Reads a raw data file (whole numbers only), prints one line per measure:
a name and its values, each as repr() of a float."""
import math
import sys

import numpy as np


def upper_gamma_regularised(a, x):
    """Q(a, x) = Gamma(a, x) / Gamma(a): a series below a + 1, a continued
    fraction (modified Lentz) above."""
    if x <= 0.0:
        return 1.0
    log_front = a * math.log(x) - x - math.lgamma(a)
    if x < a + 1.0:
        term = 1.0 / a
        total = term
        n = a
        while abs(term) > abs(total) * 1e-17:
            n += 1.0
            term *= x / n
            total += term
        return 1.0 - total * math.exp(log_front)
    tiny = 1e-300
    b = x + 1.0 - a
    c = 1.0 / tiny
    d = 1.0 / b
    h = d
    i = 1
    while True:
        an = -i * (i - a)
        b += 2.0
        d = an * d + b
        d = tiny if abs(d) < tiny else d
        c = b + an / c
        c = tiny if abs(c) < tiny else c
        d = 1.0 / d
        delta = d * c
        h *= delta
        if abs(delta - 1.0) < 1e-16:
            break
        i += 1
    return math.exp(log_front) * h


def read_data(path):
    tokens = open(path).read().split()
    n, p = int(tokens[0]), int(tokens[1])
    body = tokens[2 + p:2 + p + n * (p + 1)]
    rows = [[float(v) for v in body[i * (p + 1) + 1:(i + 1) * (p + 1)]] for i in range(n)]
    return np.array(rows)


def velicer_map(r):
    """O'Connor's (2000) formulation: loadings of the first m components
    subtracted from R, the rest scaled to partial correlations."""
    p = r.shape[0]
    values, vectors = np.linalg.eigh(r)
    order = np.argsort(values)[::-1]
    loadings = vectors[:, order] * np.sqrt(np.clip(values[order], 0.0, None))
    squared = [(np.sum(r ** 2) - p) / (p * (p - 1))]
    fourth = [(np.sum(r ** 4) - p) / (p * (p - 1))]
    for m in range(1, p):
        a = loadings[:, :m]
        partial_covariance = r - a @ a.T
        d = np.diag(1.0 / np.sqrt(np.diag(partial_covariance)))
        partial = d @ partial_covariance @ d
        squared.append((np.sum(partial ** 2) - p) / (p * (p - 1)))
        fourth.append((np.sum(partial ** 4) - p) / (p * (p - 1)))
    return squared, fourth


def main():
    x = read_data(sys.argv[1])
    n, p = x.shape
    r = np.corrcoef(x, rowvar=False)
    q = np.linalg.inv(r)
    scale = np.sqrt(np.outer(np.diag(q), np.diag(q)))
    partial = -q / scale
    off = ~np.eye(p, dtype=bool)
    r2 = np.where(off, r ** 2, 0.0)
    a2 = np.where(off, partial ** 2, 0.0)
    msa = r2.sum(axis=0) / (r2.sum(axis=0) + a2.sum(axis=0))
    kmo = r2.sum() / (r2.sum() + a2.sum())
    smc = 1.0 - 1.0 / np.diag(q)
    sign, log_det = np.linalg.slogdet(r)
    chi2 = -(n - 1 - (2 * p + 5) / 6.0) * log_det
    df = p * (p - 1) / 2.0
    squared, fourth = velicer_map(r)
    reduced = r.copy()
    np.fill_diagonal(reduced, smc)
    out = {
        "kmo": [kmo],
        "msa": msa,
        "smc": smc,
        "determinant": [sign * math.exp(log_det)],
        "bartlett": [chi2, df, upper_gamma_regularised(df / 2.0, chi2 / 2.0)],
        "eigenvalues": np.linalg.eigvalsh(r)[::-1],
        "reduced_eigenvalues": np.linalg.eigvalsh(reduced)[::-1],
        "map_squared": squared,
        "map_fourth": fourth,
    }
    for name, values in out.items():
        print(name, " ".join(repr(float(v)) for v in values))


main()
