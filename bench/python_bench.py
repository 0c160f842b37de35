"""The Python package against the companion: tarvona.efa on 10,000 x 200
with 10 factors (minres and ml, oblimin) timed inside the process, the data
already in memory, beside whole tarvona-efa runs on the same data (their
processor time, reading the file included) and the time the companion's
library takes to read that file (tarvona-check's pass is the same reader);
the analysis alone from the same correlation matrix (a matrix file for the
companion, memory for the package); and the time `import tarvona` adds to
Python's start.

Usage: PYTHON bench/python_bench.py BUILD_DIR, where PYTHON has the package
installed (pip install --no-build-isolation ./python)."""

import os
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np

here = os.path.dirname(os.path.realpath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")


def processor_seconds(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def best_of(count, body):
    return min(body() for _ in range(count))


def main():
    import tarvona

    with tempfile.TemporaryDirectory() as data:
        file = os.path.join(data, "EFA.dat")
        subprocess.run([sys.executable, os.path.join(here, "generate_data.py"), "--observations", "10000",
                        "--variables", "200", "--factors", "10", "--seed", "1", file], check=True)
        tokens = open(file).read().split()
        n, p = int(tokens[0]), int(tokens[1])
        values = np.array(tokens[2 + p:], dtype=object).reshape(n, p + 1)[:, 1:].astype(np.float64)
        labels = tokens[2:2 + p]
        for method in ("minres", "ml"):
            whole = best_of(3, lambda: processor_seconds(
                [os.path.join(build, "tarvona-efa"), "EFA", "-n", "10", "--method", method], data))

            def in_python():
                start = time.process_time()
                tarvona.efa(values, 10, method=method, columns=labels)
                return time.process_time() - start

            python = best_of(3, in_python)
            print(f"{method}: tarvona-efa run {whole:.3f} s processor (file read included); "
                  f"tarvona.efa {python:.3f} s processor (data in memory)")
        # The analysis alone on both sides: the same correlations (full
        # precision) from a matrix file for the companion, from memory here.
        r = tarvona.correlations(values, columns=labels)
        with open(os.path.join(data, "R.mat"), "w") as out:
            out.write(f"{p} {p}\r\n" + " ".join(labels) + "\r\n")
            for label, row in zip(labels, r.to_numpy()):
                out.write(label + " " + " ".join(repr(float(v)) for v in row) + "\r\n")
        for method in ("minres", "ml"):
            whole = best_of(3, lambda: processor_seconds(
                [os.path.join(build, "tarvona-efa"), "EFA", "--correlations", "R.mat", "--observations", str(n),
                 "-n", "10", "--method", method], data))

            def from_matrix():
                start = time.process_time()
                tarvona.efa(correlation=r, n_obs=n, n_factors=10, method=method)
                return time.process_time() - start

            python = best_of(3, from_matrix)
            print(f"{method} from the correlations: tarvona-efa run {whole:.3f} s processor; "
                  f"tarvona.efa {python:.3f} s processor")
        reading = best_of(3, lambda: processor_seconds(
            [os.path.join(build, "tarvona-check"), "EFA", "--iterations", "1"], data))
        print(f"tarvona-check EFA --iterations 1 (the reading pass and little else): {reading:.3f} s processor")

    def start(code):
        def run():
            begin = time.perf_counter()
            subprocess.run([sys.executable, "-c", code], check=True)
            return time.perf_counter() - begin
        return best_of(7, run)

    bare = start("pass")
    imported = start("import tarvona")
    print(f"import tarvona: {imported - bare:.3f} s beyond Python's start ({bare:.3f} s)")


main()
