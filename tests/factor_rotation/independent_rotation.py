#!/usr/bin/env python3
"""Rotations written afresh with numpy, to hold the library's numbers to.

Gradient projection as Jennrich (2001, 2002) and Bernaards and Jennrich
(2005) give it, each criterion in its matrix form; promax as psych's fa
computes it, with the least-squares fit by numpy's lstsq.

  independent_rotation.py rotate CRITERIA LOADINGS [name=value ...]
      CRITERIA: one name or several joined by commas.
      LOADINGS: a file "p K" then p rows of K numbers. Options: gamma,
      epsilon, kappa, normalize (0 or 1), start (a file "K K" then the
      start matrix), starts (random starts drawn by numpy, seed 2024),
      tolerance (1e-5).
      Prints for each criterion "NAME.pattern", "NAME.phi",
      "NAME.transformation" (row by row), "NAME.value", "NAME.iterations",
      "NAME.converged", each a name and its numbers on one line.
  independent_rotation.py start K SEED S
      Random orthogonal start S under SEED, K x K, by the library's stated
      generator (SplitMix64, uniforms in [-1, 1), modified Gram-Schmidt run
      twice) in plain Python floats, printed as "start" in hexadecimal, row by row.
  independent_rotation.py principal DATASET K
      The principal-component loadings of the data set's correlations,
      printed as "loadings" row by row (p x K), columns signed to a positive sum.
"""
import math
import sys

import numpy as np


def read_matrix(path):
    with open(path) as f:
        words = f.read().split()
    p, k = int(words[0]), int(words[1])
    return np.array([float(w) for w in words[2:2 + p * k]]).reshape(p, k)


# Criteria: each returns (value, gradient with respect to the loadings).
def oblimin(L, gamma=0.0, **_):
    p, k = L.shape
    L2 = L * L
    N = np.ones((k, k)) - np.eye(k)
    C = np.eye(p) - gamma / p * np.ones((p, p))
    X = C @ L2 @ N
    return np.sum(L2 * X) / 4.0, L * X


def crawford_ferguson(L, kappa):
    p, k = L.shape
    L2 = L * L
    N = np.ones((k, k)) - np.eye(k)
    M = np.ones((p, p)) - np.eye(p)
    f1 = (1 - kappa) * np.trace(L2.T @ L2 @ N) / 4.0
    f2 = kappa * np.trace(L2.T @ M @ L2) / 4.0
    return f1 + f2, (1 - kappa) * L * (L2 @ N) + kappa * L * (M @ L2)


def varimax(L, **_):
    L2 = L * L
    Q = L2 - L2.mean(axis=0)
    return -np.sum(Q * Q) / 4.0, -L * Q


def quartimax(L, **_):
    return -np.sum(L ** 4) / 4.0, -L ** 3


def equamax(L, **_):
    p, k = L.shape
    return crawford_ferguson(L, k / (2.0 * p))


def geomin(L, epsilon=0.01, **_):
    k = L.shape[1]
    L2 = L * L + epsilon
    pro = np.exp(np.log(L2).sum(axis=1) / k)
    return pro.sum(), (2.0 / k) * (L / L2) * pro[:, None]


def bentler(L, **_):
    L2 = L * L
    M = L2.T @ L2
    D = np.diag(np.diag(M))
    value = -(np.linalg.slogdet(M)[1] - np.linalg.slogdet(D)[1]) / 4.0
    return value, -L * (L2 @ (np.linalg.inv(M) - np.linalg.inv(D)))


CRITERIA = {
    "varimax": (varimax, False), "quartimax": (quartimax, False), "equamax": (equamax, False),
    "geominT": (geomin, False), "bentlerT": (bentler, False),
    "oblimin": (oblimin, True), "quartimin": (lambda L, **o: oblimin(L, 0.0), True),
    "geominQ": (geomin, True), "bentlerQ": (bentler, True),
}


def gpa_orthogonal(A, T, vgq, max_iterations, tolerance):
    alpha = 1.0
    f, Gq = vgq(A @ T)
    G = A.T @ Gq
    for iteration in range(max_iterations + 1):
        M = T.T @ G
        Gp = G - T @ ((M + M.T) / 2.0)
        s = np.linalg.norm(Gp)
        if s < tolerance or iteration == max_iterations:
            break
        alpha *= 2.0
        for _ in range(11):
            U, _, Vt = np.linalg.svd(T - alpha * Gp)
            Tt = U @ Vt
            ft, Gqt = vgq(A @ Tt)
            if ft < f - 0.5 * s * s * alpha:
                break
            alpha /= 2.0
        T, f, G = Tt, ft, A.T @ Gqt
    return A @ T, T, f, iteration, s < tolerance


def gpa_oblique(A, T, vgq, max_iterations, tolerance):
    alpha = 1.0

    def at(T):
        Ti = np.linalg.inv(T)
        L = A @ Ti.T
        f, Gq = vgq(L)
        return L, f, -(L.T @ Gq @ Ti).T

    L, f, G = at(T)
    for iteration in range(max_iterations + 1):
        Gp = G - T @ np.diag(np.sum(T * G, axis=0))
        s = np.linalg.norm(Gp)
        if s < tolerance or iteration == max_iterations:
            break
        alpha *= 2.0
        for _ in range(11):
            X = T - alpha * Gp
            Tt = X / np.sqrt(np.sum(X * X, axis=0))
            Lt, ft, Gt = at(Tt)
            if f - ft > 0.5 * s * s * alpha:
                break
            alpha /= 2.0
        T, L, f, G = Tt, Lt, ft, Gt
    return L, T, f, iteration, s < tolerance


def promax(A, kappa, normalize, max_iterations, tolerance):
    k = A.shape[1]
    w = np.sqrt(np.sum(A * A, axis=1)) if normalize else np.ones(A.shape[0])
    An = A / w[:, None]
    Lv, Tv, f, iterations, converged = gpa_orthogonal(An, np.eye(k), varimax, max_iterations, tolerance)
    target = np.abs(Lv) ** (kappa - 1.0) * Lv
    U = np.linalg.lstsq(Lv, target, rcond=None)[0]
    U = U @ np.diag(np.sqrt(np.diag(np.linalg.inv(U.T @ U))))
    pattern = (Lv @ U) * w[:, None]
    T = np.linalg.inv(Tv @ U).T
    return pattern, T, f, iterations, converged


def align(pattern, phi, T):
    signs = np.where(pattern.sum(axis=0) < 0, -1.0, 1.0)
    pattern, T = pattern * signs, T * signs
    phi = phi * np.outer(signs, signs)
    order = np.argsort(-np.diag(phi @ pattern.T @ pattern), kind="stable")
    return pattern[:, order], phi[np.ix_(order, order)], T[:, order]


def rotate(name, A, options):
    k = A.shape[1]
    max_iterations = int(options.get("max_iterations", 1000))
    tolerance = float(options.get("tolerance", 1e-5))
    normalize = options.get("normalize", "1" if name in ("varimax", "promax") else "0") == "1"
    if name == "promax":
        pattern, T, f, iterations, converged = promax(A, float(options.get("kappa", 4.0)), normalize,
                                                      max_iterations, tolerance)
        phi = T.T @ T
    else:
        criterion, oblique = CRITERIA[name]
        parameters = {key: float(options[key]) for key in ("gamma", "epsilon") if key in options}
        vgq = lambda L: criterion(L, **parameters)
        w = np.sqrt(np.sum(A * A, axis=1)) if normalize else np.ones(A.shape[0])
        An = A / w[:, None]
        starts = [read_matrix(options["start"]) if "start" in options else np.eye(k)]
        generator = np.random.default_rng(2024)
        for _ in range(int(options.get("starts", 1)) - 1):
            q, r = np.linalg.qr(generator.standard_normal((k, k)))
            starts.append(q * np.sign(np.diag(r)))
        engine = gpa_oblique if oblique else gpa_orthogonal
        best = None
        for start in starts:
            solution = engine(An, start, vgq, max_iterations, tolerance)
            if best is None or solution[2] < best[2]:
                best = solution
        L, T, f, iterations, converged = best
        pattern = L * w[:, None]
        phi = T.T @ T if oblique else np.eye(k)
    pattern, phi, T = align(pattern, phi, T)
    return pattern, phi, T, f, iterations, converged


MASK = (1 << 64) - 1


def splitmix64_mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return z ^ (z >> 31)


def random_start(k, seed, start):
    state = seed ^ splitmix64_mix(start)
    columns = []
    for _ in range(k):
        column = []
        for _ in range(k):
            state = (state + 0x9E3779B97F4A7C15) & MASK
            column.append((splitmix64_mix(state) >> 11) * 2.0 ** -52 - 1.0)
        columns.append(column)
    for _ in range(2):
        for j in range(k):
            for m in range(j):
                dot = columns[m][0] * columns[j][0]
                for i in range(1, k):
                    dot += columns[m][i] * columns[j][i]
                columns[j] = [columns[j][i] - dot * columns[m][i] for i in range(k)]
            squares = columns[j][0] * columns[j][0]
            for i in range(1, k):
                squares += columns[j][i] * columns[j][i]
            length = math.sqrt(squares)
            columns[j] = [value / length for value in columns[j]]
    return [[columns[j][i] for j in range(k)] for i in range(k)]


def show(name, values):
    print(name, " ".join(repr(float(v)) for v in np.ravel(values)))


def main():
    if sys.argv[1] == "start":
        rows = random_start(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
        print("start", " ".join(value.hex() for row in rows for value in row))
        return
    if sys.argv[1] == "principal":
        with open(sys.argv[2]) as f:
            lines = f.read().splitlines()
        rows = [[float(v) for v in line.split()[1:]] for line in lines[2:] if line.strip()]
        k = int(sys.argv[3])
        values, vectors = np.linalg.eigh(np.corrcoef(np.array(rows), rowvar=False))
        order = np.argsort(-values)[:k]
        loadings = vectors[:, order] * np.sqrt(values[order])
        loadings *= np.where(loadings.sum(axis=0) < 0, -1.0, 1.0)
        show("loadings", loadings)
        return
    A = read_matrix(sys.argv[3])
    options = dict(argument.split("=", 1) for argument in sys.argv[4:])
    for name in sys.argv[2].split(","):
        pattern, phi, T, f, iterations, converged = rotate(name, A, options)
        show(name + ".pattern", pattern)
        show(name + ".phi", phi)
        show(name + ".transformation", T)
        show(name + ".value", [f])
        show(name + ".iterations", [iterations])
        show(name + ".converged", [1.0 if converged else 0.0])


main()
