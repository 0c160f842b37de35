#!/usr/bin/python3
"""The random numbers of tarvona-check's parallel analysis, written out
independently: SplitMix64 seeding xoshiro256** per (seed, iteration),
53-bit uniforms, normals by Marsaglia's polar method and chi-squares by
Marsaglia and Tsang's gamma method.

Usage: reference_stream.py SEED ITERATION
Prints, one per line as float.hex: 4 uniforms, 5 normals and 3 chi-squares
with 7, 2 and 30 degrees of freedom, drawn in that order from one stream."""
import math
import sys

MASK = (1 << 64) - 1
GAMMA = 0x9E3779B97F4A7C15


def mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return z ^ (z >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Stream:
    def __init__(self, seed, iteration):
        state = mix((seed + (iteration + 1) * GAMMA) & MASK)
        self.s = []
        for _ in range(4):
            state = (state + GAMMA) & MASK
            self.s.append(mix(state))
        self.spare = None

    def bits(self):
        s = self.s
        result = (rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return result

    def uniform(self):
        return (self.bits() >> 11) * 2.0 ** -53

    def normal(self):
        if self.spare is not None:
            value, self.spare = self.spare, None
            return value
        while True:
            u = 2.0 * self.uniform() - 1.0
            v = 2.0 * self.uniform() - 1.0
            s = u * u + v * v
            if 0.0 < s < 1.0:
                break
        factor = math.sqrt(-2.0 * math.log(s) / s)
        self.spare = v * factor
        return u * factor

    def chi_square(self, k):
        d = k / 2.0 - 1.0 / 3.0
        c = 1.0 / math.sqrt(9.0 * d)
        while True:
            while True:
                x = self.normal()
                v = 1.0 + c * x
                if v > 0.0:
                    break
            v = v * v * v
            u = self.uniform()
            x2 = x * x
            if u < 1.0 - 0.0331 * (x2 * x2):
                return 2.0 * (d * v)
            if math.log(u) < 0.5 * x2 + d * (1.0 - v + math.log(v)):
                return 2.0 * (d * v)


stream = Stream(int(sys.argv[1]), int(sys.argv[2]))
values = [stream.uniform() for _ in range(4)]
values += [stream.normal() for _ in range(5)]
values += [stream.chi_square(k) for k in (7.0, 2.0, 30.0)]
for value in values:
    print(value.hex())
