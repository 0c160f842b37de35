#!/usr/bin/env python3
"""Writes a CSV file of a factor model for the import benchmark: a header row,
an id column and one row per observation, values with up to 4 decimals in
their shortest form (so that pandas writes them back as they were typed).
The same arguments always give the same bytes.

Example: generate_csv.py --observations 200000 --variables 50 --seed 1 big.csv
"""

import argparse
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--observations", type=int, required=True)
    parser.add_argument("--variables", type=int, required=True)
    parser.add_argument("--factors", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("output")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    p, k = args.variables, max(1, args.factors)
    factor_of = [j % k for j in range(p)]
    loading = [0.4 + 0.5 * rng.random() for _ in range(p)]
    unique = [(1.0 - w * w) ** 0.5 for w in loading]
    gauss = rng.gauss

    with open(args.output, "w", newline="\n") as out:
        out.write("id," + ",".join(f"item{j + 1}" for j in range(p)) + "\n")
        for i in range(args.observations):
            factors = [gauss(0.0, 1.0) for _ in range(k)]
            values = (loading[j] * factors[factor_of[j]] + unique[j] * gauss(0.0, 1.0) for j in range(p))
            out.write(f"R{i + 1:06d}," + ",".join(repr(float(f"{v:.4f}")) for v in values) + "\n")


if __name__ == "__main__":
    main()
