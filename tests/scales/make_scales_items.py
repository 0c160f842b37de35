#!/usr/bin/env python3
"""Writes tests/data/scales_items.dat, the fixture of the tarvona-scales tests:
150 answers on a 1-5 scale to eleven items.

A1-A4 measure one trait; B1, B2 and B4 a second (correlated 0.3 with the
first) and B3 is its negatively worded item; C1 and C2 a third; D1 hardly
loads on anything; Z1 is the same answer from everyone. Deterministic."""
import math
import os
import random

ITEMS = [("A1", 0, 0.8), ("A2", 0, 0.7), ("A3", 0, 0.7), ("A4", 0, 0.6),
         ("B1", 1, 0.7), ("B2", 1, 0.6), ("B3", 1, -0.6), ("B4", 1, 0.7),
         ("C1", 2, 0.6), ("C2", 2, 0.6), ("D1", 0, 0.15), ("Z1", None, 0.0)]


def main(respondents=150, seed=24):
    rng = random.Random(seed)
    lines = [f"{respondents} {len(ITEMS)} ", " ".join(label for label, _, _ in ITEMS) + " "]
    for r in range(respondents):
        general = rng.gauss(0.0, 1.0)
        factors = [math.sqrt(0.3) * general + math.sqrt(0.7) * rng.gauss(0.0, 1.0) for _ in range(2)]
        factors.append(rng.gauss(0.0, 1.0))
        row = [f"P{r + 1:03d}"]
        for _, factor, loading in ITEMS:
            if factor is None:
                row.append("3")
                continue
            score = loading * factors[factor] + math.sqrt(1.0 - loading * loading) * rng.gauss(0.0, 1.0)
            row.append(str(min(5, max(1, round(3.0 + 1.1 * score)))))
        lines.append(" ".join(row) + " ")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "scales_items.dat")
    with open(path, "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
