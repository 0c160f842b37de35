#!/usr/bin/python3
"""Common-factor fits and their fit statistics computed independently with
numpy and scipy, for the tests to compare with.

Usage: independent_fit.py MATRIX_FILE OBSERVATIONS FACTORS METHOD
MATRIX_FILE holds p and then the p x p correlations (whitespace separated),
or is a raw data file (.dat), whose correlations are used, or a correlation
matrix in the matrix file format (.cor).
METHOD is minres, ml, pa or pc. Prints one line per result: a name and its
values (repr of floats, nan for an undefined statistic):
  loadings       p x K, row by row, each column summing to a positive
                 number, columns by decreasing sum of squares
  communalities  uniquenesses
  stats          F chi2 df p rmsea lower upper tli bic rmsr empirical_chi2
                 null_chi2 null_df

minres minimises the squared off-diagonal residuals over the loadings
themselves (BFGS), not over the uniquenesses; the loadings reported are
then those of R - Psi at the uniquenesses that solution leaves. ml minimises
the discrepancy of Sigma = L L' + Psi with L concentrated out, over Psi in
[0.005, 1] (L-BFGS-B). pa iterates principal axes until no communality changes by 1e-6 (the
method is defined by its stopping rule); pc takes the leading
eigenvectors of R."""
import math
import sys

import numpy as np
from scipy import optimize, stats


def read_matrix(path):
    tokens = open(path).read().split()
    if path.endswith(".dat"):
        # A raw data file: its correlations, with numpy's own pass.
        n, p = int(tokens[0]), int(tokens[1])
        rows = [tokens[2 + p + i * (p + 1) + 1:2 + p + (i + 1) * (p + 1)] for i in range(n)]
        return np.corrcoef(np.array(rows, dtype=float), rowvar=False)
    if path.endswith(".cor"):
        # A matrix file: rows, columns, column labels, labelled rows.
        p = int(tokens[0])
        return np.array([tokens[2 + p + i * (p + 1) + 1:2 + p + (i + 1) * (p + 1)] for i in range(p)],
                        dtype=float)
    p = int(tokens[0])
    return np.array([float(t) for t in tokens[1:1 + p * p]]).reshape(p, p)


def leading(a, k):
    values, vectors = np.linalg.eigh(a)
    order = np.argsort(values)[::-1][:k]
    return vectors[:, order] * np.sqrt(np.maximum(values[order], 0.0))


def minres(r, k):
    p = r.shape[0]
    off = ~np.eye(p, dtype=bool)

    def objective(flat):
        lam = flat.reshape(p, k)
        e = (r - lam @ lam.T) * off
        return np.sum(e * e), (-4.0 * e @ lam).ravel()

    start = r.copy()
    np.fill_diagonal(start, 1.0 - 1.0 / np.diag(np.linalg.inv(r)))
    lam = leading(start, k)
    for _ in range(3):
        result = optimize.minimize(objective, lam.ravel(), jac=True, method="BFGS",
                                   options={"gtol": 1e-13, "maxiter": 100000})
        lam = result.x.reshape(p, k)
    psi = 1.0 - np.sum(lam * lam, axis=1)
    return leading(r - np.diag(psi), k)


def ml(r, k):
    p = r.shape[0]

    def parts(psi):
        s = 1.0 / np.sqrt(psi)
        values, vectors = np.linalg.eigh(r * np.outer(s, s))
        order = np.argsort(values)[::-1]
        values, vectors = values[order], vectors[:, order]
        lam = (np.sqrt(psi)[:, None] * vectors[:, :k]) * np.sqrt(np.maximum(values[:k] - 1.0, 0.0))
        return values, lam

    def objective(psi):
        values, lam = parts(psi)
        rest = values[k:]
        value = np.sum(rest - np.log(rest) - 1.0)
        gradient = (np.sum(lam * lam, axis=1) + psi - np.diag(r)) / psi ** 2
        return value, gradient

    start = (1.0 - 0.5 * k / p) / np.diag(np.linalg.inv(r))
    bounds = [(0.005, 1.0)] * p
    psi = start
    for _ in range(4):
        result = optimize.minimize(objective, psi, jac=True, method="L-BFGS-B", bounds=bounds,
                                   options={"ftol": 1e-300, "gtol": 1e-14, "maxiter": 100000,
                                            "maxcor": 30})
        psi = result.x
    return parts(psi)[1]


def pa(r, k):
    h = 1.0 - 1.0 / np.diag(np.linalg.inv(r))
    for _ in range(200000):
        reduced = r.copy()
        np.fill_diagonal(reduced, h)
        lam = leading(reduced, k)
        new = np.sum(lam * lam, axis=1)
        change = np.max(np.abs(new - h))
        h = new
        if change < 1e-6:
            break
    return lam


def align(lam):
    lam = lam * np.where(lam.sum(axis=0) < 0.0, -1.0, 1.0)
    order = np.argsort(-np.sum(lam * lam, axis=0), kind="stable")
    return lam[:, order]


def noncentrality(chi2, df, probability):
    if stats.chi2.cdf(chi2, df) < probability:
        return 0.0
    high = max(1.0, chi2)
    while stats.ncx2.cdf(chi2, df, high) > probability:
        high *= 2.0
    return optimize.brentq(lambda lam: stats.ncx2.cdf(chi2, df, lam) - probability, 0.0, high,
                           xtol=1e-14, rtol=1e-14)


def statistics(r, lam, n):
    p, k = lam.shape
    nan = float("nan")
    model = lam @ lam.T
    off = ~np.eye(p, dtype=bool)
    e2 = np.sum(((r - model) * off) ** 2)
    sigma = model.copy()
    np.fill_diagonal(sigma, 1.0)
    m = np.linalg.solve(sigma, r)
    f = np.trace(m) - np.log(np.linalg.det(m)) - p
    df = p * (p - 1) / 2 - p * k + k * (k - 1) / 2
    mult = n - 1 - (2 * p + 5) / 6 - 2 * k / 3
    chi2 = max(f * mult, 0.0)
    f0 = -np.log(np.linalg.det(r))
    df0 = p * (p - 1) / 2
    null_chi2 = f0 * (n - 1 - (2 * p + 5) / 6)
    if df > 0:
        pvalue = stats.chi2.sf(chi2, df)
        rmsea = math.sqrt(max(chi2 / (df * n) - 1 / (n - 1), 0.0))
        lower = math.sqrt(noncentrality(chi2, df, 0.95) / ((n - 1) * df))
        upper = math.sqrt(noncentrality(chi2, df, 0.05) / ((n - 1) * df))
        tli = (f0 / df0 - f / df) / (f0 / df0 - 1 / mult)
        bic = chi2 - df * math.log(n)
    else:
        pvalue = rmsea = lower = upper = tli = bic = nan
    return [f, chi2, df, pvalue, rmsea, lower, upper, tli, bic, math.sqrt(e2 / (p * (p - 1))), n * e2,
            null_chi2, df0]


def main():
    r = read_matrix(sys.argv[1])
    n = int(sys.argv[2])
    k = int(sys.argv[3])
    methods = {"minres": minres, "ml": ml, "pa": pa, "pc": leading}
    lam = align(methods[sys.argv[4]](r, k))
    h2 = np.sum(lam * lam, axis=1)
    for name, values in (("loadings", lam.ravel()), ("communalities", h2), ("uniquenesses", 1.0 - h2),
                         ("stats", statistics(r, lam, n))):
        print(name, " ".join(repr(float(v)) for v in values))


main()
