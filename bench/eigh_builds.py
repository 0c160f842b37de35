#!/usr/bin/python3
"""Builds the matrix benchmark and tarvona three ways and times them in one
run: native (-march=native), x86-64-v3 (AVX2, 16 vector registers) and
portable (x86-64, SSE2), each compiled with the kernel shape of its own
instruction set.

    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE \\
        /usr/bin/python3 bench/eigh_builds.py [BUILD_ROOT] [REPETITIONS]

BUILD_ROOT (default build-eigh) gets one Release build per variant, in
BUILD_ROOT/native, BUILD_ROOT/x86-64-v3 and BUILD_ROOT/portable (links to
existing build trees serve as well; they are configured to match). For
each build it prints the table of eigh_compare.py: jacobi optimised, the
straightforward loops and numpy.linalg.eigh at p = 100, 200, 400, 800. Then
the whole type P run (tarvona -R -S) on the 5,000 x 400 file of
run_whole_bench.sh beside numpy's loadtxt + corrcoef + eigh of the same
file. Repetitions (default 5) are interleaved across the builds and numpy,
so load on the machine falls on all of them alike; each figure is the best
CPU time (user + system) of the repetitions. OpenBLAS reads
OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE when numpy loads it; where they are
set they slow it, hence the env -u.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy

import eigh_compare

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILDS = (
    ("native", ["-DTARVONA_NATIVE=ON", "-DCMAKE_CXX_FLAGS="]),
    ("x86-64-v3", ["-DTARVONA_NATIVE=OFF", "-DCMAKE_CXX_FLAGS=-march=x86-64-v3"]),
    ("portable", ["-DTARVONA_NATIVE=OFF", "-DCMAKE_CXX_FLAGS="]),
)
WHOLE_RUN = ("W5000X400", 5000, 400)


def build(root):
    directories = {}
    for name, flags in BUILDS:
        directory = os.path.join(root, name)
        subprocess.run(["cmake", "-S", SOURCE, "-B", directory, "-DCMAKE_BUILD_TYPE=Release",
                        "-DTARVONA_BENCH=ON", "-DTARVONA_COMPANIONS=OFF", *flags],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", directory, "-j2", "--target", "tarvona", "tarvona_matrix_bench"],
                       check=True, stdout=subprocess.DEVNULL)
        directories[name] = directory
    return directories


def child_cpu_seconds(command, directory):
    """CPU seconds (user + system) of one run of `command` in `directory`."""
    process = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return usage.ru_utime + usage.ru_stime


def numpy_correlation_eigh(path, variables):
    """CPU seconds of numpy's loadtxt, corrcoef and eigh of a data file."""
    start = time.process_time()
    x = numpy.loadtxt(path, skiprows=2, usecols=range(1, variables + 1))
    numpy.linalg.eigh(numpy.corrcoef(x, rowvar=False))
    return time.process_time() - start


def main():
    if len(sys.argv) > 3:
        sys.exit(__doc__)
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-eigh")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else eigh_compare.REPETITIONS
    for variable in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
        if variable in os.environ:
            print(f"warning: {variable} is set, which may slow numpy", file=sys.stderr)
    directories = build(root)
    name, observations, variables = WHOLE_RUN
    data = os.path.join(root, "data")
    os.makedirs(data, exist_ok=True)
    data_file = os.path.join(data, name + ".dat")
    if not os.path.exists(data_file):
        subprocess.run([sys.executable, os.path.join(HERE, "generate_data.py"), "--observations",
                        str(observations), "--variables", str(variables), "--seed", "1", data_file], check=True)
    load_start = os.getloadavg()
    timings = {build_name: {} for build_name in directories}
    eigh = {}
    whole = {build_name: float("inf") for build_name in directories}
    whole_numpy = float("inf")
    with tempfile.TemporaryDirectory() as scratch:
        first = next(iter(directories.values()))
        subprocess.run([os.path.join(first, "bench", "tarvona_matrix_bench"), "--export-matrices=" + scratch],
                       check=True)
        for _ in range(repetitions):
            for build_name, directory in directories.items():
                binary = os.path.join(directory, "bench", "tarvona_matrix_bench")
                eigh_compare.best_of(timings[build_name], eigh_compare.time_jacobi(binary, 1))
            eigh_compare.best_of(eigh, eigh_compare.time_eigh(scratch, 1))
            for build_name, directory in directories.items():
                run = os.path.join(scratch, "run-" + build_name)
                os.makedirs(run, exist_ok=True)
                if not os.path.exists(os.path.join(run, name + ".dat")):
                    os.symlink(data_file, os.path.join(run, name + ".dat"))
                seconds = child_cpu_seconds([os.path.join(directory, "tarvona"), name, "-R", "-S"], run)
                whole[build_name] = min(whole[build_name], seconds)
            whole_numpy = min(whole_numpy, numpy_correlation_eigh(data_file, variables))
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, best of {repetitions}, load average "
          f"{load_start[0]:.2f} at the start, {os.getloadavg()[0]:.2f} at the end")
    for build_name in directories:
        print(f"\n{build_name}")
        eigh_compare.print_table(timings[build_name], eigh)
    print(f"\n{observations} x {variables}, type P (tarvona -R -S), CPU seconds")
    print(f"{'build':<10} {'tarvona':>8} {'numpy loadtxt + corrcoef + eigh':>32} {'ratio':>6}")
    for build_name in directories:
        print(f"{build_name:<10} {whole[build_name]:>8.3f} {whole_numpy:>32.3f} "
              f"{whole[build_name] / whole_numpy:>6.2f}")


if __name__ == "__main__":
    main()
