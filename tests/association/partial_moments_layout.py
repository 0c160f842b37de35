#!/usr/bin/env python3
"""Writes the byte form of the partial moments of a data set, independently.

Usage: partial_moments_layout.py DATA_FILE
Reads a data set file (header, labels, then each observation's label and
values) whose values are decimal numbers, sums the values and the products
of every pair exactly with Python's fractions (every double is a dyadic
rational), and prints the bytes of the layout version 1 in hexadecimal:
magic, version, length, variables, count, labels, flags, totals, products,
CRC-32 from zlib.
"""
import struct
import sys
import zlib
from fractions import Fraction


def exact_number(value):
    """(exponent, sign, digits) of a dyadic rational in its shortest form."""
    if value == 0:
        return struct.pack("<iBI", 0, 0, 0)
    sign = 1 if value < 0 else 0
    value = abs(value)
    numerator, denominator = value.numerator, value.denominator
    exponent = 0
    while denominator > 1:  # a power of two for sums of doubles
        assert denominator % 2 == 0
        denominator //= 2
        exponent -= 1
    while numerator % 2 == 0:
        numerator //= 2
        exponent += 1
    digits = []
    while numerator:
        digits.append(numerator & 0xFFFFFFFF)
        numerator >>= 32
    return struct.pack("<iBI", exponent, sign, len(digits)) + b"".join(struct.pack("<I", d) for d in digits)


def main():
    tokens = open(sys.argv[1], "rb").read().split()
    n, p = int(tokens[0]), int(tokens[1])
    labels = tokens[2:2 + p]
    rows = []
    at = 2 + p
    for _ in range(n):
        rows.append([Fraction(float(t)) for t in tokens[at + 1:at + 1 + p]])
        at += 1 + p
    body = struct.pack("<I", p) + struct.pack("<Q", n)
    for label in labels:
        body += struct.pack("<I", len(label)) + label
    body += bytes(p)
    for j in range(p):
        body += exact_number(sum((row[j] for row in rows), Fraction(0)))
    for j in range(p):
        for k in range(j, p):
            body += exact_number(sum((row[j] * row[k] for row in rows), Fraction(0)))
    length = 8 + 4 + 8 + len(body) + 4
    value = b"TVMOMENT" + struct.pack("<I", 1) + struct.pack("<Q", length) + body
    value += struct.pack("<I", zlib.crc32(value))
    print(value.hex())


if __name__ == "__main__":
    main()
