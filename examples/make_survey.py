#!/usr/bin/env python3
"""Writes SURVEY.dat, the bundled example: a workplace well-being survey.

300 respondents rate 12 statements on a 1-7 scale. The ratings follow three
underlying factors (physical health, social life, work satisfaction), four
items each, plus noise, so a factor analysis should find three clear groups.
Deterministic: the same seed gives the same file on every machine.
"""
import random
import sys

ITEMS = [
    # (label, factor, loading)
    ("SLEEP", 0, 0.80), ("ENERGY", 0, 0.85), ("FITNESS", 0, 0.70), ("APPETITE", 0, 0.60),
    ("FRIENDS", 1, 0.80), ("FAMILY", 1, 0.65), ("CLUBS", 1, 0.70), ("TALK", 1, 0.75),
    ("PAY", 2, 0.70), ("TASKS", 2, 0.80), ("BOSS", 2, 0.65), ("CAREER", 2, 0.75),
]


def main(path="SURVEY.dat", respondents=300, seed=20261216):
    rng = random.Random(seed)
    lines = [f"{respondents} {len(ITEMS)} ", " ".join(label for label, _, _ in ITEMS) + " "]
    for r in range(respondents):
        factors = [rng.gauss(0.0, 1.0) for _ in range(3)]
        row = [f"R{r + 1:03d}"]
        for _, factor, loading in ITEMS:
            unique = (1.0 - loading * loading) ** 0.5
            score = loading * factors[factor] + unique * rng.gauss(0.0, 1.0)
            row.append(str(min(7, max(1, round(4.0 + 1.4 * score)))))
        lines.append(" ".join(row) + " ")
    with open(path, "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main(*sys.argv[1:2])
