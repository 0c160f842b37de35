#!/usr/bin/python3
"""Factor scores computed independently with numpy from a raw data file and
a solution's pattern and factor correlations (matrix files), for the tests
to compare with.

Usage: independent_scores.py DATA_FILE PATTERN_FILE PHI_FILE METHOD
METHOD is regression, bartlett or tenberge. Prints "scores" with the
observations' scores row by row, and for regression "adequacy" with the
correlations of the scores with the factors. Data are standardised with
divisor n (as tarvona standardises them)."""
import sys

import numpy as np


def read_matrix_file(path):
    tokens = open(path).read().split()
    rows, cols = int(tokens[0]), int(tokens[1])
    values = [tokens[2 + cols + i * (cols + 1) + 1:2 + cols + (i + 1) * (cols + 1)] for i in range(rows)]
    return np.array(values, dtype=float)


def symmetric_power(a, power):
    values, vectors = np.linalg.eigh(a)
    return vectors @ np.diag(values ** power) @ vectors.T


def main():
    x = read_matrix_file(sys.argv[1])
    pattern = read_matrix_file(sys.argv[2])
    phi = read_matrix_file(sys.argv[3])
    method = sys.argv[4]
    z = (x - x.mean(axis=0)) / x.std(axis=0)
    r = np.corrcoef(x, rowvar=False)
    structure = pattern @ phi
    if method == "regression":
        weights = np.linalg.solve(r, structure)
    elif method == "bartlett":
        u = 1.0 - np.diag(pattern @ phi @ pattern.T)
        scaled = pattern / u[:, None]
        weights = scaled @ np.linalg.inv(pattern.T @ scaled)
    else:
        root = symmetric_power(phi, 0.5)
        lam = pattern @ root
        r_root = symmetric_power(r, -0.5)
        c = r_root @ lam @ symmetric_power(lam.T @ np.linalg.solve(r, lam), -0.5)
        weights = r_root @ c @ root
    print("scores", " ".join(repr(float(v)) for v in (z @ weights).ravel()))
    if method == "regression":
        r2 = np.diag(structure.T @ np.linalg.solve(r, structure))
        print("adequacy", " ".join(repr(float(v)) for v in np.sqrt(r2)))


main()
