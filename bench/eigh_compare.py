#!/usr/bin/python3
"""Times the engine's jacobi beside the straightforward loops and beside
LAPACK's symmetric eigensolver as numpy.linalg.eigh calls it, on the same
correlation matrices, in one run.

    bench/eigh_compare.py BUILD/bench/tarvona_matrix_bench

The benchmark binary writes its jacobi inputs as raw doubles; numpy reads
those same matrices. Times are CPU seconds of the process (the benchmark's
cpu_time, and process_time around eigh), so other load on the machine
disturbs them less than wall-clock times; both are printed. Each figure is
the best of several repetitions, for the engine's kernels and for eigh
alike. eigh_builds.py uses the same functions for three builds at once.
"""
import json
import subprocess
import sys
import tempfile
import time

import numpy

REPETITIONS = 5
SIZES = (100, 200, 400, 800)


def best_of(timings, more):
    """Merges {key: (cpu, wall)} timings into `timings`, keeping the best."""
    for key, (cpu, wall) in more.items():
        best = timings.get(key, (float("inf"), float("inf")))
        timings[key] = (min(best[0], cpu), min(best[1], wall))


def time_jacobi(binary, repetitions):
    """{(benchmark name, p): (cpu, wall)}, the best of the repetitions: on a
    shared machine the best time is the one least disturbed by other work."""
    output = subprocess.run(
        [binary, "--benchmark_filter=^jacobi_", "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}"],
        check=True, capture_output=True, text=True).stdout
    timings = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        name, size = entry["name"].split("/")[:2]
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[entry["time_unit"]]
        best_of(timings, {(name, int(size)): (entry["cpu_time"] * scale, entry["real_time"] * scale)})
    return timings


def time_eigh(directory, repetitions):
    """{p: (cpu, wall)} of numpy.linalg.eigh on the exported matrices."""
    eigh = {}
    for p in SIZES:
        a = numpy.fromfile(f"{directory}/correlation_{p}.f64").reshape(p, p)
        repeats = max(repetitions, int(2000 // p))
        best_cpu = best_wall = float("inf")
        for _ in range(repeats):
            cpu, wall = time.process_time(), time.perf_counter()
            numpy.linalg.eigh(a)
            best_cpu = min(best_cpu, time.process_time() - cpu)
            best_wall = min(best_wall, time.perf_counter() - wall)
        eigh[p] = (best_cpu, best_wall)
    return eigh


def print_table(timings, eigh):
    print("CPU seconds (wall seconds in parentheses)")
    print(f"{'p':>5} {'optimised':>18} {'straightforward':>18} {'numpy eigh':>18} {'speed-up':>9} {'/ eigh':>7}")
    for p in SIZES:
        fast = timings[("jacobi_optimised", p)]
        plain = timings[("jacobi_straightforward", p)]
        lapack = eigh[p]
        print(f"{p:>5} {fast[0]:>8.3f} ({fast[1]:>7.3f}) {plain[0]:>8.3f} ({plain[1]:>7.3f}) "
              f"{lapack[0]:>8.3f} ({lapack[1]:>7.3f}) {plain[0] / fast[0]:>8.2f}x {fast[0] / lapack[0]:>6.2f}x")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([binary, "--export-matrices=" + directory], check=True)
        timings = time_jacobi(binary, REPETITIONS)
        eigh = time_eigh(directory, REPETITIONS)
    print_table(timings, eigh)


if __name__ == "__main__":
    main()
