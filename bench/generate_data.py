#!/usr/bin/env python3
"""Writes a raw data file of a factor model: observations x variables.

Each variable loads on one of a few common factors plus a unique part, so the
correlation matrix has a clear factor structure. The output is a matrix file
(header, variable labels, one labelled row per observation) and depends only
on the arguments: the same seed always gives the same bytes.

With --categories C each value is cut into C ordered categories 1..C (Likert
items) at thresholds spread over -1.5..1.5 and shifted item by item.

Example: generate_data.py --observations 200000 --variables 50 --seed 1 BIG.dat
"""

import argparse
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--observations", type=int, required=True)
    parser.add_argument("--variables", type=int, required=True)
    parser.add_argument("--factors", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--offset", type=float, default=0.0, help="added to every value")
    parser.add_argument("--categories", type=int, default=0, help="cut values into this many ordered categories")
    parser.add_argument("output")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    p, k = args.variables, max(1, args.factors)
    factor_of = [j % k for j in range(p)]
    loading = [0.4 + 0.5 * rng.random() for _ in range(p)]
    unique = [(1.0 - w * w) ** 0.5 for w in loading]
    gauss = rng.gauss
    offset = args.offset
    cuts = []
    if args.categories > 1:
        c = args.categories
        for j in range(p):
            shift = 0.6 * (rng.random() - 0.5)
            cuts.append([shift - 1.5 + 3.0 * m / (c - 2) if c > 2 else shift for m in range(c - 1)])

    def shown(j, v):
        if not cuts:
            return f"{v:.6g}"
        return str(1 + sum(1 for t in cuts[j] if v > t))

    with open(args.output, "w", newline="\n") as out:
        out.write(f"{args.observations} {p}\n")
        out.write(" ".join(f"v{j + 1}" for j in range(p)) + " \n")
        for i in range(args.observations):
            factors = [gauss(0.0, 1.0) for _ in range(k)]
            values = (offset + loading[j] * factors[factor_of[j]] + unique[j] * gauss(0.0, 1.0) for j in range(p))
            out.write(f"o{i + 1} " + " ".join(shown(j, v) for j, v in enumerate(values)) + " \n")


if __name__ == "__main__":
    main()
