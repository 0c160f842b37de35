#!/usr/bin/env python3
"""The import done with pandas, for the benchmark: read_csv, then the data set
written in the layout of tarvona's matrix files (the counts, the labels, one
row per observation, a blank after every token, CR LF line ends).

Usage: pandas_import.py INPUT.csv OUTPUT.dat
"""

import sys

import pandas as pd


def main(source, target):
    frame = pd.read_csv(source, index_col=0)
    with open(target, "w", newline="") as out:
        out.write(f"{frame.shape[0]} {frame.shape[1]} \r\n")
        out.write("".join(f"{label} " for label in frame.columns) + "\r\n")
        frame.to_csv(out, sep=" ", header=False, lineterminator=" \r\n")


if __name__ == "__main__":
    main(*sys.argv[1:3])
