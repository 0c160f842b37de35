#!/usr/bin/env python3
"""tarvona.dask.correlations on a LocalCluster of worker processes against
tarvona.correlations of the whole data on one core: wall times, throughput
per core used, and whether the results are the same bits.

The data (a three-factor model, values rounded to 3 decimals) is generated
on the workers partition by partition, then held in their memory
(persist), so that the timing covers the moments alone.

Usage: dask_correlations_bench.py [--observations 2000000] [--variables 50]
       [--partitions 16] [--workers 2]
Needs the package installed (scripts/test-all.sh installs it into
build/python-venv) and Debian's python3-dask and python3-distributed.
"""
import argparse
import os
import time

os.environ.setdefault("TARVONA_THREADS", "1")  # the single pass on one core

import dask  # noqa: E402
import dask.dataframe as dd  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402
from distributed import Client, LocalCluster, wait  # noqa: E402

import tarvona  # noqa: E402
import tarvona.dask  # noqa: E402


def partition(index, rows, p):
    rng = np.random.default_rng(index)
    factors = rng.normal(size=(rows, 3))
    values = factors[:, np.arange(p) % 3] * 0.7 + rng.normal(size=(rows, p)) * 0.7
    return pd.DataFrame(np.round(values, 3), columns=[f"V{j + 1}" for j in range(p)])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--observations", type=int, default=2000000)
    parser.add_argument("--variables", type=int, default=50)
    parser.add_argument("--partitions", type=int, default=16)
    parser.add_argument("--workers", type=int, default=2)
    args = parser.parse_args()
    n, p, k = args.observations, args.variables, args.partitions
    sizes = [n // k + (1 if i < n % k else 0) for i in range(k)]
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster):
        ddf = dd.from_delayed([dask.delayed(partition)(i, s, p) for i, s in enumerate(sizes)],
                              meta=partition(0, 0, p)).persist()
        wait(ddf)
        start = time.perf_counter()
        cluster_result = tarvona.dask.correlations(ddf)
        cluster_seconds = time.perf_counter() - start
    whole = pd.concat([partition(i, s, p) for i, s in enumerate(sizes)], ignore_index=True)
    start = time.perf_counter()
    single = tarvona.correlations(whole)
    single_seconds = time.perf_counter() - start
    same = cluster_result.to_numpy().tobytes() == single.to_numpy().tobytes() and all(
        np.array(list(cluster_result.attrs[key].values())).tobytes()
        == np.array(list(single.attrs[key].values())).tobytes() for key in ("means", "standard_deviations"))
    megabytes = n * p * 8 / 1e6
    cluster_rate = megabytes / cluster_seconds
    single_rate = megabytes / single_seconds
    print(f"{n} x {p} float64 ({megabytes:.0f} MB) in {k} partitions")
    print(f"LocalCluster, {args.workers} worker processes: {cluster_seconds:.2f} s ({cluster_rate:.0f} MB/s)")
    print(f"tarvona.correlations on one core:      {single_seconds:.2f} s ({single_rate:.0f} MB/s)")
    print(f"throughput per core used: {cluster_rate / args.workers / single_rate:.2f} of the single pass")
    print(f"same bits (r, means, standard deviations): {same}")


if __name__ == "__main__":
    main()
