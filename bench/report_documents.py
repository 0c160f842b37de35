#!/usr/bin/env python3
"""Writes stand-ins for BASE.efa.json and BASE.scales.json from a run's
rotated pattern (BASE.rev), for timing tarvona-report in a tree that does
not build tarvona-efa or tarvona-scales: documents of the right shape and
size, whose numbers are not a fit.

Usage: report_documents.py BASE
"""
import json
import sys


def main(base):
    tokens = open(base + ".rev").read().split()
    rows, columns = int(tokens[0]), int(tokens[1])
    names, loadings, at = [], [], 2 + columns
    for _ in range(rows):
        names.append(tokens[at])
        loadings.append([float(t) for t in tokens[at + 1:at + 1 + columns]])
        at += 1 + columns
    h2 = [sum(x * x for x in row) for row in loadings]
    ss = [sum(row[k] ** 2 for row in loadings) for k in range(columns)]
    phi = [[1.0 if j == k else 0.0 for k in range(columns)] for j in range(columns)]
    fit = dict(objective=0.1, chi_square=100.0, df=1000, p_value=1.0, rmsea=0.0, rmsea_ci=[0.0, 0.01],
               tli=1.0, bic=-6000.0, rmsr=0.02, empirical_chi_square=80.0, null_chi_square=9000.0, null_df=1225)
    efa = dict(method="minres", rotation="oblimin", factors=columns, observations=1000, variables=names,
               loadings=loadings, unrotated_loadings=loadings, structure=loadings, phi=phi, communalities=h2,
               uniquenesses=[1 - x for x in h2], complexity=[1.0] * rows, ss_loadings=ss, converged=True,
               iterations=10, fit=fit)
    json.dump(efa, open(base + ".efa.json", "w"))
    scales = []
    for k in range(columns):
        items = [n for n, row in zip(names, loadings) if max(range(columns), key=lambda j: abs(row[j])) == k]
        stats = [dict(item=i, mean=4.0, sd=1.2, r_drop=0.5, r_cor=0.6, alpha_if_dropped=0.8) for i in items]
        scales.append(dict(name=f"MR{k + 1}", items=items, reversed=[False] * len(items), alpha=0.8,
                           std_alpha=0.8, alpha_ci=[0.75, 0.85], lambda6=0.8, omega_total=0.85, average_r=0.3,
                           median_r=0.3, mean=4.0, sd=1.0, item_stats=stats))
    json.dump(dict(scales=scales, omega=dict(omega_h=0.2, omega_total=0.9, ecv=0.2, factors=columns)),
              open(base + ".scales.json", "w"))


if __name__ == "__main__":
    main(*sys.argv[1:])
