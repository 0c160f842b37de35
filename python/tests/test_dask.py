"""tarvona.dask: partitions of a dask DataFrame merged into the bits of
tarvona.correlations of the whole data, on one process and on a
LocalCluster of two."""
import numpy as np
import pandas as pd
import pytest

import tarvona
from tarvona import _core

dask = pytest.importorskip("dask")
dd = pytest.importorskip("dask.dataframe")
tdask = pytest.importorskip("tarvona.dask")


def same_bits(frame, result):
    whole = tarvona.correlations(frame.astype(np.float64))
    assert result.attrs["n_obs"] == len(frame)
    assert result.to_numpy().tobytes() == whole.to_numpy().tobytes()
    for key in ("means", "standard_deviations"):
        assert np.array(list(result.attrs[key].values())).tobytes() == \
            np.array(list(whole.attrs[key].values())).tobytes()


def mixed_frame(n, seed):
    """Integer and float columns, one far from zero relative to its spread."""
    rng = np.random.default_rng(seed)
    frame = pd.DataFrame({
        "items": rng.integers(1, 8, n),
        "small": rng.integers(-3, 3, n).astype(np.int32),
        "offset": 1e6 + rng.normal(size=n).round(4),
    })
    frame["mixed"] = frame["items"] * 0.25 + rng.normal(size=n)
    return frame


def partitioned(frame, cuts):
    bounds = [0, *cuts, len(frame)]
    parts = [frame.iloc[a:b] for a, b in zip(bounds, bounds[1:])]
    return dd.concat([dd.from_pandas(part, npartitions=1, sort=False) for part in parts])


def test_every_row_boundary_and_random_partitions_give_the_bits_of_the_whole():
    frame = mixed_frame(25, 1)
    with dask.config.set(scheduler="synchronous"):
        for cut in range(len(frame) + 1):
            # Empty partitions at the ends, a single row in the middle.
            same_bits(frame, tdask.correlations(partitioned(frame, [cut, min(cut + 1, len(frame))])))
        rng = np.random.default_rng(2)
        for split_every in (2, 3, 8):
            cuts = sorted(rng.integers(0, len(frame), 6))
            same_bits(frame, tdask.correlations(partitioned(frame, cuts), split_every=split_every))


def test_a_local_cluster_of_two_processes_gives_the_bits_of_one_machine():
    distributed = pytest.importorskip("distributed")
    frame = mixed_frame(60000, 3)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster):
        result = tdask.correlations(dd.from_pandas(frame, npartitions=7))
    same_bits(frame, result)
    fit = tarvona.efa(correlation=result, n_obs=result.attrs["n_obs"], n_factors=1)
    assert fit.loadings.shape == (4, 1)


@pytest.mark.parametrize("frame, method, message", [
    (pd.DataFrame({"a": [1.0, 2.0, np.nan], "b": [1.0, 3.0, 2.0]}), "pearson",
     "column a holds a value that is not finite"),
    (pd.DataFrame({"a": [1.0, 2.0], "b": [1.0, 3.0]}), "polychoric", "only 'pearson' is computed on a cluster"),
    (pd.DataFrame({"a": [1.0, 2.0, 3.0]}), "pearson", "at least 2 variables are needed"),
    (pd.DataFrame({"a": [1.0], "b": [2.0]}), "pearson", "1 observations; at least 2 are needed"),
])
def test_refusals(frame, method, message):
    with dask.config.set(scheduler="synchronous"), pytest.raises(ValueError, match=message):
        tdask.correlations(dd.from_pandas(frame, npartitions=1), method=method)


def test_damaged_partial_moments_and_other_variables_are_refused():
    frame = mixed_frame(10, 4)
    good = _core.partial_moments(frame.to_numpy(dtype=np.float64), list(frame.columns))
    damaged = good[:40] + bytes([good[40] ^ 1]) + good[41:]
    with pytest.raises(ValueError, match="checksum does not match"):
        _core.merge_partial_moments(good, damaged)
    with pytest.raises(ValueError, match="truncated partial moments"):
        _core.finish_partial_moments(good[:-3])
    other = _core.partial_moments(frame.to_numpy(dtype=np.float64), ["items", "small", "offset", "other"])
    with pytest.raises(ValueError, match="variable 4 is other, not mixed"):
        _core.merge_partial_moments(good, other)
