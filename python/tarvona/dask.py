"""Exact Pearson moments of a dask DataFrame, the same bits as one machine.

Each partition's partial moments (the exact sums of its values and of the
products of every pair of columns) are computed on the workers, merged by a
tree reduction and rounded once. The sums are exact, so the result does not
depend on the partitioning, the order of the merges or the number of
workers: it is, to the bit, ``tarvona.correlations`` of the whole data and
the program's ``.mns``, ``.sig`` and ``.cor`` for the same values.
"""

from . import _core

__all__ = ["correlations", "partial_moments"]


def _partition_moments(frame, labels):
    import numpy as np

    values = np.asarray(frame.to_numpy(dtype=np.float64, copy=False), dtype=np.float64)
    return _core.partial_moments(values.reshape(len(frame), len(labels)), labels)


def _merge(first, second):
    return _core.merge_partial_moments(first, second)


def partial_moments(ddf, split_every=2):
    """The merged partial moments of ``ddf`` as a ``dask.delayed`` of bytes.

    The bytes are the documented layout that ``tarvona-moments`` reads and
    writes, so they can be saved and merged with other shards' later.
    """
    import dask

    if split_every < 2:
        raise ValueError("split_every must be at least 2")
    labels = [str(column) for column in ddf.columns]
    level = [dask.delayed(_partition_moments, pure=True)(part, labels) for part in ddf.to_delayed()]
    while len(level) > 1:
        merged = []
        for start in range(0, len(level), split_every):
            group = level[start:start + split_every]
            value = group[0]
            for other in group[1:]:
                value = dask.delayed(_merge, pure=True)(value, other)
            merged.append(value)
        level = merged
    return level[0]


def correlations(ddf, method="pearson", *, split_every=2):
    """The exact Pearson correlations of a ``dask.dataframe.DataFrame``.

    Parameters
    ----------
    ddf : dask.dataframe.DataFrame
        Observations in rows, variables in columns (integer, float or boolean
        columns; every value finite).
    method : {"pearson"}
        Only the exact Pearson correlations are computed on a cluster.
    split_every : int
        How many partial moments each merge of the tree reduction takes.

    Returns
    -------
    pandas.DataFrame
        As ``tarvona.correlations``: variables x variables with a unit
        diagonal; ``.attrs`` holds ``means``, ``standard_deviations``
        (divisor n) and ``n_obs``, so that
        ``tarvona.efa(correlation=r, n_obs=r.attrs["n_obs"])`` goes on.

    Raises
    ------
    ValueError
        A value that is not finite (the column is named), fewer than 2
        observations or variables, another method.
    """
    import pandas as pd

    if method != "pearson":
        raise ValueError(f"method {method!r}: only 'pearson' is computed on a cluster")
    if len(ddf.columns) < 2:
        raise ValueError("at least 2 variables are needed")
    labels_seen, n, means, deviations, r, _, not_finite = _core.finish_partial_moments(
        partial_moments(ddf, split_every).compute())
    labels = list(ddf.columns)
    if not_finite >= 0:
        raise ValueError(f"column {labels[not_finite]} holds a value that is not finite")
    if n < 2:
        raise ValueError(f"{n} observations; at least 2 are needed")
    frame = pd.DataFrame(r, index=labels, columns=labels)
    frame.attrs["means"] = dict(zip(labels, means))
    frame.attrs["standard_deviations"] = dict(zip(labels, deviations))
    frame.attrs["n_obs"] = n
    return frame
