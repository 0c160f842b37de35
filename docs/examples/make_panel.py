#!/usr/bin/env python3
"""Writes PANEL.dat, the Q-type example of the user's guide.

Ten members of a tasting panel rate twelve coffees from 1 (dislike) to 9
(like). Their ratings follow three tastes (strong black coffee, milky coffee,
cold coffee); one member likes exactly what the black-coffee drinkers dislike,
and one has no clear taste of the three. A Q-type analysis should group the
members by taste. Deterministic: the same seed gives the same file anywhere.
"""
import random
import sys

COFFEES = ["ESPRESSO", "RISTRETTO", "LUNGO", "MOCHA", "LATTE", "FLATWHITE",
           "CORTADO", "MACCHIATO", "AMERICANO", "ICED", "COLDBREW", "FRAPPE"]
TASTES = {
    "black": [9, 8, 7, 2, 3, 5, 6, 6, 7, 2, 4, 1],
    "milky": [3, 2, 4, 7, 9, 8, 6, 7, 3, 5, 3, 6],
    "cold": [4, 3, 3, 6, 4, 3, 2, 3, 5, 9, 9, 8],
}
MEMBERS = [
    ("ANNA", "black"), ("BEN", "milky"), ("CARLA", "cold"), ("DAVID", "black"),
    ("EVA", "milky"), ("FINN", "contrary"), ("GRETA", "black"), ("HUGO", "cold"),
    ("IDA", "milky"), ("JONAS", "mixed"),
]


def profile(taste):
    if taste == "contrary":
        return [10 - r for r in TASTES["black"]]
    if taste == "mixed":
        return [(a + b + c) / 3 for a, b, c in zip(*TASTES.values())]
    return TASTES[taste]


def main(path="PANEL.dat", seed=20261216):
    rng = random.Random(seed)
    lines = [f"{len(MEMBERS)} {len(COFFEES)} ", " ".join(COFFEES) + " "]
    for name, taste in MEMBERS:
        ratings = [min(9, max(1, round(r + rng.gauss(0.0, 1.0)))) for r in profile(taste)]
        lines.append(" ".join([name] + [str(r) for r in ratings]) + " ")
    with open(path, "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main(*sys.argv[1:2])
