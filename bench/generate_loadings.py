#!/usr/bin/env python3
"""Unrotated loadings for the rotation benchmark, as an extraction gives them.

A pattern of VARIABLES x FACTORS with blocks of equal size (primary loadings
uniform in [0.4, 0.8], cross-loadings normal with sd 0.08), factor
correlations 0.3, and the common part P Phi P' factored into its leading
eigenvectors times the square roots of their eigenvalues: the unrotated
loadings a principal-axis extraction of that model would give.

Usage: generate_loadings.py [--variables 200] [--factors 10] [--seed 1] FILE
FILE: "p K" on the first line, then p rows of K numbers (17 digits).
"""
import argparse

import numpy as np

parser = argparse.ArgumentParser()
parser.add_argument("--variables", type=int, default=200)
parser.add_argument("--factors", type=int, default=10)
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("file")
arguments = parser.parse_args()
p, k = arguments.variables, arguments.factors
generator = np.random.default_rng(arguments.seed)
pattern = generator.normal(0.0, 0.08, (p, k))
for i in range(p):
    pattern[i, i * k // p] = generator.uniform(0.4, 0.8)
phi = np.full((k, k), 0.3) + 0.7 * np.eye(k)
values, vectors = np.linalg.eigh(pattern @ phi @ pattern.T)
order = np.argsort(-values)[:k]
loadings = vectors[:, order] * np.sqrt(values[order])
loadings *= np.where(loadings.sum(axis=0) < 0, -1.0, 1.0)
with open(arguments.file, "w") as f:
    f.write(f"{p} {k}\n")
    for row in loadings:
        f.write(" ".join(f"{value:.17g}" for value in row) + "\n")
