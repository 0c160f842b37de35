#!/usr/bin/env python3
"""Writes SURVEY_NA.dat: the bundled survey with some answers missing (NA).

About 12 % of the respondents skip answers, as in real surveys where most
people answer everything: each of them leaves out one to three items, drawn
with weights that make some items skipped more often than others (pay and
the boss most, sleep least). The answers given are those of SURVEY.dat.
Deterministic: the same seed gives the same file on every machine.
Usage: make_survey_missing.py [SURVEY.dat [SURVEY_NA.dat]]
"""
import random
import sys

# Relative chance of each item being skipped, in the file's order.
WEIGHTS = [1, 2, 2, 3, 2, 3, 4, 2, 6, 2, 5, 3]


def main(source="SURVEY.dat", path="SURVEY_NA.dat", seed=20261217):
    rng = random.Random(seed)
    lines = open(source, newline="").read().split("\r\n")
    header, labels, rows = lines[0], lines[1], [line for line in lines[2:] if line]
    out = [header, labels]
    for line in rows:
        tokens = line.split()
        if rng.random() < 0.12:
            skipped = set()
            for _ in range(rng.choice([1, 1, 2, 3])):
                skipped.add(rng.choices(range(len(WEIGHTS)), weights=WEIGHTS)[0])
            for j in skipped:
                tokens[1 + j] = "NA"
        out.append(" ".join(tokens) + " ")
    with open(path, "w", newline="") as handle:
        handle.write("\r\n".join(out) + "\r\n")


if __name__ == "__main__":
    main(*sys.argv[1:3])
