#!/usr/bin/python3
"""The statistics of tarvona-scales computed independently with numpy, from
the data straight (no co-moments, no sign tricks), for the tests to compare
with: psych's alpha (raw, standardised, Feldt's interval, lambda6, average
and median r, signal/noise, r.drop, r.cor, alpha if dropped), the scale
scores, omega total from a one-factor minres fit, and omega's Schmid-Leiman
general factor.

Usage: independent_scales.py DATA_FILE OMEGA_FACTORS [--range LO,HI] NAME=ITEM,-ITEM,...
Prints one JSON document; an undefined value is null."""
import json
import math
import sys

import numpy as np


def read_data(path):
    with open(path, "rb") as f:
        tokens = f.read().replace(b"\r", b"").split()
    rows, cols = int(tokens[0]), int(tokens[1])
    labels = [t.decode() for t in tokens[2:2 + cols]]
    body = tokens[2 + cols:2 + cols + rows * (cols + 1)]
    values = np.array([[float(body[r * (cols + 1) + 1 + c]) for c in range(cols)] for r in range(rows)])
    return labels, values


def beta_continued_fraction(a, b, x):
    tiny = 1e-300
    c, d = 1.0, 1.0 - (a + b) * x / (a + 1.0)
    d = 1.0 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 100000):
        m2 = 2 * m
        for numerator in (m * (b - m) * x / ((a + m2 - 1.0) * (a + m2)),
                          -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0))):
            d = 1.0 + numerator * d
            d = 1.0 / (d if abs(d) > tiny else tiny)
            c = 1.0 + numerator / c
            c = c if abs(c) > tiny else tiny
            h *= d * c
        if abs(d * c - 1.0) < 1e-16:
            break
    return h


def regularised_beta(a, b, x):
    if x <= 0.0:
        return 0.0
    if x >= 1.0:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log1p(-x))
    if x < (a + 1.0) / (a + b + 2.0):
        return front * beta_continued_fraction(a, b, x) / a
    return 1.0 - front * beta_continued_fraction(b, a, 1.0 - x) / b


def f_quantile(p, d1, d2):
    """Bisection on the F distribution function."""
    low, high = 0.0, 1.0
    while regularised_beta(d1 / 2.0, d2 / 2.0, d1 * high / (d1 * high + d2)) < p:
        high *= 2.0
    for _ in range(200):
        middle = (low + high) / 2.0
        if regularised_beta(d1 / 2.0, d2 / 2.0, d1 * middle / (d1 * middle + d2)) < p:
            low = middle
        else:
            high = middle
    return (low + high) / 2.0


def minres(r, factors):
    """Unweighted least squares: the communalities h at which the first
    `factors` eigenpairs of R with h on its diagonal reproduce h, found by
    Newton's method with a central-difference Jacobian, from the SMCs."""
    p = r.shape[0]

    def loadings(h):
        reduced = r.copy()
        np.fill_diagonal(reduced, h)
        values, vectors = np.linalg.eigh(reduced)
        order = np.argsort(values)[::-1][:factors]
        return vectors[:, order] * np.sqrt(np.maximum(values[order], 0.0))

    def residual(h):
        return (loadings(h) ** 2).sum(axis=1) - h

    h = 1.0 - 1.0 / np.diag(np.linalg.inv(r))
    for _ in range(200):
        g = residual(h)
        if np.abs(g).max() < 1e-14:
            break
        jacobian = np.empty((p, p))
        for j in range(p):
            step = np.zeros(p)
            step[j] = 1e-6
            jacobian[:, j] = (residual(h + step) - residual(h - step)) / 2e-6
        h = h - np.linalg.solve(jacobian, g)
    load = loadings(h)
    return load * np.where(load.sum(axis=0) < 0, -1.0, 1.0)


def quartimin(loadings):
    """Oblique gradient projection (Jennrich 2002) of the quartimin
    criterion, run until the projected gradient stops shrinking."""
    k = loadings.shape[1]
    off = 1.0 - np.eye(k)

    def value_gradient(l):
        x = (l ** 2) @ off
        return (l ** 2 * x).sum() / 4.0, l * x

    t = np.eye(k)
    l = loadings @ np.linalg.inv(t).T
    f, gq = value_gradient(l)
    g = -(l.T @ gq @ np.linalg.inv(t)).T
    alpha = 1.0
    for _ in range(100000):
        gp = g - t @ np.diag((t * g).sum(axis=0))
        s = np.linalg.norm(gp)
        if s < 1e-12:
            break
        alpha *= 2.0
        for _ in range(40):
            x = t - alpha * gp
            candidate = x / np.sqrt((x ** 2).sum(axis=0))
            lc = loadings @ np.linalg.inv(candidate).T
            fc, gqc = value_gradient(lc)
            if f - fc > 0.5 * s * s * alpha:
                break
            alpha /= 2.0
        else:
            break
        t, l, f = candidate, lc, fc
        g = -(l.T @ gqc @ np.linalg.inv(t)).T
    return l, t.T @ t


def general_omega(r, factors):
    p = r.shape[0]
    if ((p - factors) ** 2 - (p + factors)) < 0 or factors >= p:
        return None
    load = minres(r, factors)
    h2 = (load ** 2).sum(axis=1)
    if factors == 1:
        g, group = load[:, 0], np.zeros((p, 1))
    else:
        pattern, phi = quartimin(load)
        if factors == 2:
            on_g = np.array([math.sqrt(abs(phi[0, 1])), math.copysign(math.sqrt(abs(phi[0, 1])), phi[0, 1])])
        else:
            on_g = minres(phi, 1)[:, 0]
        g = pattern @ on_g
        group = pattern * np.sqrt(np.maximum(1.0 - on_g ** 2, 0.0))
    key = np.where(g < 0, -1.0, 1.0)
    total = (np.outer(key, key) * r).sum()
    return {"omega_h": (key * g).sum() ** 2 / total, "omega_total": (total - (1.0 - h2).sum()) / total,
            "ecv": (g ** 2).sum() / ((g ** 2).sum() + (group ** 2).sum())}


def alpha_of(x):
    c = np.cov(x, rowvar=False)
    k = x.shape[1]
    return (1.0 - np.trace(c) / c.sum()) * k / (k - 1.0)


def scale(name, items, labels, data, nominal):
    columns = []
    for item in items:
        reversed_item = item.startswith("-")
        x = data[:, labels.index(item.lstrip("-"))]
        if reversed_item:
            low, high = nominal if nominal else (x.min(), x.max())
            x = high + low - x
        columns.append(x)
    x = np.column_stack(columns)
    n, k = x.shape
    r = np.corrcoef(x, rowvar=False)
    regular = np.linalg.eigvalsh(r).min() > 1e-12
    smc = 1.0 - 1.0 / np.diag(np.linalg.inv(r)) if regular else None
    alpha = alpha_of(x)
    d1, d2 = n - 1.0, (n - 1.0) * (k - 1.0)
    upper_triangle = r[np.triu_indices(k, 1)]
    average_r = upper_triangle.mean()
    scores = x.mean(axis=1)
    stats = []
    rc = r.copy()
    if regular:
        np.fill_diagonal(rc, smc)
    for i, item in enumerate(items):
        rest = np.delete(x, i, axis=1)
        stats.append({
            "item": item.lstrip("-"),
            "mean": x[:, i].mean(),
            "sd": x[:, i].std(ddof=1),
            "r_drop": np.corrcoef(x[:, i], rest.sum(axis=1))[0, 1],
            "r_cor": rc[:, i].sum() / math.sqrt(rc.sum()) if regular else None,
            "alpha_if_dropped": alpha_of(rest) if k > 2 else None,
        })
    omega_total = None
    if k > 2 and regular:
        load = minres(r, 1)
        omega_total = 1.0 - (1.0 - (load ** 2).sum(axis=1)).sum() / r.sum()
    return {
        "name": name,
        "alpha": alpha,
        "std_alpha": (1.0 - k / r.sum()) * k / (k - 1.0),
        "alpha_ci": [1.0 - (1.0 - alpha) * f_quantile(0.975, d1, d2), 1.0 - (1.0 - alpha) * f_quantile(0.025, d1, d2)],
        "lambda6": 1.0 - (k - smc.sum()) / r.sum() if regular else None,
        "omega_total": omega_total,
        "average_r": average_r,
        "median_r": float(np.median(upper_triangle)),
        "signal_noise": k * average_r / (1.0 - average_r),
        "mean": scores.mean(),
        "sd": scores.std(ddof=1),
        "item_stats": stats,
    }, scores


def main(argv):
    labels, data = read_data(argv[1])
    factors = int(argv[2])
    nominal = None
    rest = argv[3:]
    if rest and rest[0] == "--range":
        nominal = tuple(float(v) for v in rest[1].split(","))
        rest = rest[2:]
    scales, scores = [], []
    used = set()
    for scale_text in rest:
        name, items = scale_text.split("=", 1)
        items = items.split(",")
        used.update(item.lstrip("-") for item in items)
        result, score = scale(name, items, labels, data, nominal)
        scales.append(result)
        scores.append(score.tolist())
    union = [label for label in labels if label in used]
    r = np.corrcoef(data[:, [labels.index(label) for label in union]], rowvar=False)
    print(json.dumps({"scales": scales, "omega": general_omega(r, factors), "scores": scores},
                     default=float))


if __name__ == "__main__":
    main(sys.argv)
