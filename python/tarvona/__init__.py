"""Tarvona's factor analyses from numpy and pandas.

The functions compute with the same C++ code as the companion tools
(``tarvona-check``, ``tarvona-efa``, ``tarvona-scales``): every number is the
double the companion prints into its JSON document for the same data.

Functions
---------
read_data
    A data set file (``NAME.dat``) as a DataFrame.
correlations
    The exact Pearson correlations, as the program's ``.cor``.
check
    Is a data set fit for factoring, and how many factors?
efa
    Exploratory factor analysis: a common-factor fit, rotated, with its fit
    statistics.
scales
    Reliability of scales: alpha, its interval, item statistics and omega.
EFA
    The factor analysis as an estimator in scikit-learn's conventions.

The module ``tarvona.dask`` (imported on its own, as it needs dask) computes
the exact Pearson correlations of a ``dask.dataframe`` on a cluster, the same
bits as ``correlations`` of the whole data.
"""

from . import exceptions
from ._api import EFA, CheckResult, EFAResult, ScalesResult, check, correlations, efa, read_data, scales

__all__ = ["EFA", "CheckResult", "EFAResult", "ScalesResult", "check", "correlations", "efa", "exceptions",
           "read_data", "scales"]
try:  # the version is pyproject.toml's, as installed
    from importlib.metadata import PackageNotFoundError, version

    __version__ = version("tarvona")
except PackageNotFoundError:  # imported from a source tree that was not installed
    __version__ = "unknown"
