"""The package's functions: data in, pandas results out.

The numbers come from the C++ analyses as the companions' JSON documents,
whose doubles are printed so that they read back to the same bits. numpy and
pandas are imported when a function first needs them, so that importing the
package stays quick.
"""

import importlib
import json
import os
import warnings

from . import _core
from .exceptions import ConvergenceWarning, NotFittedError


class _LazyModule:
    """A module imported at the first use of one of its names."""

    def __init__(self, name):
        self._name = name
        self._module = None

    def __getattr__(self, attribute):
        if self._module is None:
            self._module = importlib.import_module(self._name)
        return getattr(self._module, attribute)


np = _LazyModule("numpy")

_CORRELATION_METHODS = ("pearson", "polychoric")
_ROTATION_OPTIONS = ("gamma", "epsilon", "kappa", "normalize", "max_iterations", "starts", "seed")
# Keys of the companions' documents that name files or the command line.
_FILE_KEYS = ("data_set", "source", "files", "data_file", "plot_file", "file")


def _pandas():
    return importlib.import_module("pandas")


def _labels_and_values(data, columns=None, missing_allowed=False):
    """The variables' labels and a 2-D float64 array of the data, in place
    where the data already is one (C- or Fortran-ordered float64). With
    ``missing_allowed``, NaN is a missing value; an infinity never is."""
    pandas = _pandas() if type(data).__module__.startswith("pandas") else None
    if pandas is not None and isinstance(data, pandas.DataFrame):
        for name, dtype in data.dtypes.items():
            if not (np.issubdtype(dtype, np.number) or np.issubdtype(dtype, np.bool_)):
                raise TypeError(f"column {name} is not numeric ({dtype})")
        labels = [str(name) for name in data.columns] if columns is None else [str(c) for c in columns]
        values = data.to_numpy(dtype=np.float64)
    else:
        if not isinstance(data, np.ndarray):
            data = np.asarray(data)
        if data.dtype.kind not in "biuf":
            raise TypeError(f"data must be numeric, not {data.dtype}")
        if data.ndim != 2:
            raise ValueError(f"data must be 2-dimensional (observations x variables), not {data.ndim}-dimensional")
        values = data if data.dtype == np.float64 else data.astype(np.float64)
        labels = [f"V{j + 1}" for j in range(values.shape[1])] if columns is None else [str(c) for c in columns]
    if values.ndim != 2:
        raise ValueError("data must be 2-dimensional (observations x variables)")
    if not (values.flags.c_contiguous or values.flags.f_contiguous):
        values = np.ascontiguousarray(values)
    if len(labels) != values.shape[1]:
        raise ValueError(f"{len(labels)} column names for {values.shape[1]} variables")
    if len(set(labels)) != len(labels):
        raise ValueError("the column names must be unique")
    if values.shape[0] < 2:
        raise ValueError(f"{values.shape[0]} observations; at least 2 are needed")
    if values.shape[1] < 2:
        raise ValueError(f"{values.shape[1]} variables; at least 2 are needed")
    finite = (~np.isinf(values) if missing_allowed else np.isfinite(values)).all(axis=0)
    if not finite.all():
        raise ValueError(f"column {labels[int(np.argmin(finite))]} holds a value that is not a finite number")
    return labels, values


def _observation_index(data, n):
    pandas = _pandas()
    if isinstance(data, pandas.DataFrame):
        return data.index
    return pandas.RangeIndex(n)


def _is_polychoric(cor):
    """True for "polychoric", False for "pearson"; anything else is refused."""
    if cor not in _CORRELATION_METHODS:
        raise ValueError(f"cor must be one of {', '.join(_CORRELATION_METHODS)}, not {cor!r}")
    return cor == "polychoric"


def _without_file_keys(document):
    return {key: value for key, value in document.items() if key not in _FILE_KEYS}


def _threads(threads):
    """The thread count of a call: TARVONA_THREADS or the machine's when None."""
    if threads is None:
        return _core.default_threads()
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be an int, not {type(threads).__name__}")
    return int(threads)


def read_data(path):
    r"""A data set file (``NAME.dat``) as a DataFrame, read as the companions read it.

    Parameters
    ----------
    path : str or os.PathLike
        The file, e.g. ``"SURVEY.dat"``.

    Returns
    -------
    pandas.DataFrame
        Observations x variables, indexed by the observations' labels; a
        missing answer (``NA``) is NaN.

    Raises
    ------
    ValueError
        A file that cannot be read, ends early or holds a value that is not
        finite.

    Examples
    --------
    >>> import os, tempfile, tarvona
    >>> path = os.path.join(tempfile.mkdtemp(), "TINY.dat")
    >>> with open(path, "w") as f:
    ...     _ = f.write("2 2\nx y\na 1 2\nb 3 5\n")
    >>> tarvona.read_data(path).loc["b", "y"]
    5.0
    """
    variables, observations, values = _core.read_data(os.fspath(path))
    return _pandas().DataFrame(values, index=observations, columns=variables)


def correlations(data, method="pearson", *, columns=None, missing="pairwise", threads=None):
    """The correlation matrix of the data's variables.

    Parameters
    ----------
    data : pandas.DataFrame or numpy.ndarray
        Observations in rows, variables in columns, all numeric and finite.
    method : {"pearson", "polychoric"}
        ``"pearson"``: the exact Pearson correlations, the bits of the
        program's ``.cor`` for the same values. ``"polychoric"``: the
        polychoric matrix of ordinal items (tetrachoric for two categories)
        that ``--cor poly`` analyses, smoothed when it is not positive
        definite.
    columns : list of str, optional
        Names of the variables (default: the DataFrame's columns, or V1, V2 ...).
    threads : int, optional
        Threads of the computation (default: ``TARVONA_THREADS``, else two
        where the machine has two cores); the result is the same bits for
        any count.
    missing : {"pairwise", "listwise", "fiml"}
        How missing values (NaN) are treated: each correlation from the
        observations that answer both of its variables (``"pairwise"``, the
        default, psych's), or only the complete observations
        (``"listwise"``); ``"fiml"`` is refused on data with NaN for now.
        Data without NaN give the same result whatever the method.

    Returns
    -------
    pandas.DataFrame
        Variables x variables, unit diagonal. Pearson: ``.attrs`` holds
        ``means`` and ``standard_deviations`` (divisor n), and a constant
        variable's row and column hold NaN (with a ``RuntimeWarning`` naming
        it), as numpy and pandas give them. Polychoric: ``.attrs`` holds
        ``thresholds`` (each item's, increasing), ``smoothed`` and
        ``estimates`` (the pairwise estimates before any smoothing).

    Raises
    ------
    ValueError
        Non-finite values (the column is named), fewer than 2 observations
        or variables, an unknown method.
    TypeError
        A column that is not numeric.

    Examples
    --------
    >>> import numpy as np, tarvona
    >>> r = tarvona.correlations(np.array([[1.0, 2.0], [2.0, 4.5], [3.0, 5.0]]), columns=["a", "b"])
    >>> round(r.loc["a", "b"], 4)
    0.9333
    """
    ordinal = _is_polychoric(method)
    labels, values = _labels_and_values(data, columns, missing_allowed=not ordinal)
    if ordinal:
        matrix, estimates, thresholds, smoothed = _core.polychoric(values, labels, _threads(threads))
        frame = _pandas().DataFrame(matrix, index=labels, columns=labels)
        frame.attrs["thresholds"] = dict(zip(labels, thresholds))
        frame.attrs["smoothed"] = smoothed
        frame.attrs["estimates"] = _pandas().DataFrame(estimates, index=labels, columns=labels)
        return frame
    means, deviations, r, _, _ = _core.moments(values, labels, missing, _threads(threads))
    constant = [label for label, deviation in zip(labels, deviations) if deviation == 0.0]
    if constant:
        # As numpy, pandas and R give them: a constant variable has no correlations.
        r = np.array(r)
        for j, deviation in enumerate(deviations):
            if deviation == 0.0:
                r[j, :] = np.nan
                r[:, j] = np.nan
        warnings.warn(f"constant variables have no correlations (NaN): {', '.join(constant)}", RuntimeWarning,
                      stacklevel=2)
    frame = _pandas().DataFrame(r, index=labels, columns=labels)
    frame.attrs["means"] = dict(zip(labels, means))
    frame.attrs["standard_deviations"] = dict(zip(labels, deviations))
    return frame


class CheckResult:
    """What ``tarvona.check`` found; every number of ``tarvona-check --json``.

    Attributes
    ----------
    kmo : float
        The Kaiser-Meyer-Olkin measure of the analysed variables.
    msa : pandas.Series
        Each variable's measure of sampling adequacy.
    bartlett : dict
        Bartlett's test of sphericity: ``chi_square``, ``df``, ``p_value``.
    parallel : pandas.DataFrame
        Observed and simulated eigenvalues of the parallel analysis.
    map : pandas.DataFrame
        Velicer's MAP: the average squared and fourth-power partial
        correlations after each number of components.
    suggested : dict
        The counts each rule suggests and the companion's line.
    """

    def __init__(self, document):
        pandas = _pandas()
        self._document = document
        adequacy = document["adequacy"]
        self.kmo = adequacy["kmo"]
        variables = adequacy["variables"]
        self.msa = pandas.Series([v["msa"] for v in variables], index=[v["variable"] for v in variables], name="msa")
        self.bartlett = dict(adequacy["bartlett"]) if adequacy.get("bartlett") else None
        counts = document["number_of_factors"]
        parallel = counts["parallel"]
        steps = range(1, len(parallel["observed_components"]) + 1)
        self.parallel = pandas.DataFrame(
            {key: parallel[key] for key in ("observed_components", "simulated_components", "observed_factors",
                                             "simulated_factors") if parallel.get(key) is not None},
            index=pandas.Index(list(steps), name="eigenvalue"),
        )
        mapped = counts["map"]
        self.map = pandas.DataFrame(
            {"squared": mapped["squared"], "fourth": mapped["fourth"]},
            index=pandas.Index(range(len(mapped["squared"])), name="components"),
        )
        self.suggested = {
            "parallel_factors": parallel.get("factors"),
            "parallel_components": parallel.get("components"),
            "map_squared": mapped.get("squared_minimum"),
            "map_fourth": mapped.get("fourth_minimum"),
            "default_rule": counts.get("default_rule"),
            "text": document["suggested"],
        }

    def to_dict(self):
        """The companion's JSON document, without the keys naming files."""
        return _without_file_keys(self._document)

    def __repr__(self):
        return f"<tarvona.CheckResult kmo={self.kmo:.3f}; {self.suggested['text']}>"


def check(data, cor="pearson", iterations=None, seed=1, *, columns=None, missing="pairwise", threads=None):
    """Is a data set fit for factoring, and how many factors?

    Parameters
    ----------
    data : pandas.DataFrame or numpy.ndarray
        Observations in rows, variables in columns.
    cor : {"pearson", "polychoric"}
        The correlations analysed.
    iterations : int, optional
        Simulated data sets of the parallel analysis (default 1000; with
        polychoric correlations 20 resampled ones, as ``tarvona-check``).
    seed : int
        Seed of the parallel analysis.
    columns : list of str, optional
        Names of the variables.
    missing : {"pairwise", "listwise", "fiml"}
        How missing values (NaN) are treated: each correlation from the
        observations that answer both of its variables (``"pairwise"``, the
        default, psych's), or only the complete observations
        (``"listwise"``); ``"fiml"`` is refused on data with NaN for now.
        Data without NaN give the same result whatever the method.
    threads : int, optional
        As for :func:`correlations`.

    Returns
    -------
    CheckResult

    Raises
    ------
    ValueError, TypeError
        As for :func:`correlations`.

    Examples
    --------
    >>> import numpy as np, tarvona
    >>> rng = np.random.default_rng(1)
    >>> f = rng.standard_normal((200, 1))
    >>> x = f @ np.full((1, 4), 0.7) + 0.7 * rng.standard_normal((200, 4))
    >>> tarvona.check(x, iterations=50).suggested["parallel_factors"]
    1
    """
    ordinal = _is_polychoric(cor)
    labels, values = _labels_and_values(data, columns, missing_allowed=True)
    if iterations is None:
        iterations = 20 if ordinal else 1000
    return CheckResult(json.loads(_core.check(values, labels, int(iterations), int(seed), ordinal, missing,
                                              _threads(threads))))


class EFAResult:
    """A fitted common-factor model; every number of ``tarvona-efa --json``.

    Attributes
    ----------
    loadings : pandas.DataFrame
        The rotated pattern, variables x factors.
    unrotated_loadings, structure : pandas.DataFrame
        The unrotated loadings and the structure (variable-factor correlations).
    phi : pandas.DataFrame
        The factor correlations (identity for orthogonal rotations).
    communalities, uniquenesses, complexity : pandas.Series
        h2, u2 and Hofmann's complexity of each variable.
    fit : dict
        The fit statistics under the JSON's keys (``chi_square``, ``rmsea``,
        ``tli``, ``bic``, ``rmsr`` ...).
    converged : bool
    iterations : int
    n_factors : int
    determinacy : pandas.Series
        Each factor's correlation with its regression score estimate.
    intervals : dict or None
        With ``bootstrap``: ``level``, ``method``, ``replicates``,
        ``left_out`` and, for ``loadings``, ``phi`` and ``communalities``,
        a ``(lower, upper)`` pair of frames (series); ``fit`` maps each fit
        index to its ``(lower, upper)``.
    standard_errors : dict or None
        With ``bootstrap``: ``loadings``, ``phi`` (frames),
        ``communalities`` (a series) and ``fit`` (a dict).
    """

    def __init__(self, fitted, labels, index=None):
        pandas = _pandas()
        self._fit = fitted
        self._document = json.loads(fitted.json())
        document = self._document
        self._labels = labels
        self.n_factors = document["factors"]
        names = [f"Factor{k + 1}" for k in range(self.n_factors)]

        def frame(key, columns=names):
            return pandas.DataFrame(document[key], index=labels, columns=columns)

        self.loadings = frame("loadings")
        self.unrotated_loadings = frame("unrotated_loadings")
        self.structure = frame("structure")
        self.phi = pandas.DataFrame(document["phi"], index=names, columns=names)
        self.communalities = pandas.Series(document["communalities"], index=labels, name="communalities")
        self.uniquenesses = pandas.Series(document["uniquenesses"], index=labels, name="uniquenesses")
        self.complexity = pandas.Series(document["complexity"], index=labels, name="complexity")
        self.fit = dict(document["fit"])
        self.converged = document["converged"]
        self.iterations = document["iterations"]
        self.determinacy = pandas.Series(document["determinacy"], index=names, name="determinacy")
        self.intervals = None
        self.standard_errors = None
        bounds = document.get("intervals")
        if bounds is not None:
            errors = document["standard_errors"]
            self.intervals = {key: bounds[key] for key in ("level", "method", "replicates", "left_out")}
            for key, rows, columns in (("loadings", labels, names), ("phi", names, names)):
                self.intervals[key] = tuple(pandas.DataFrame(bounds[key][side], index=rows, columns=columns)
                                            for side in ("lower", "upper"))
            self.intervals["communalities"] = tuple(pandas.Series(bounds["communalities"][side], index=labels)
                                                    for side in ("lower", "upper"))
            self.intervals["fit"] = {key: (value["lower"], value["upper"]) for key, value in bounds["fit"].items()}
            self.standard_errors = {
                "loadings": pandas.DataFrame(errors["loadings"], index=labels, columns=names),
                "phi": pandas.DataFrame(errors["phi"], index=names, columns=names),
                "communalities": pandas.Series(errors["communalities"], index=labels, name="communalities"),
                "fit": dict(errors["fit"]),
            }
        if not self.converged:
            warnings.warn(f"the {document['method']} fit did not converge in {self.iterations} iterations",
                          ConvergenceWarning, stacklevel=3)
        if document.get("rotation_converged") is False:
            warnings.warn(f"the {document['rotation']} rotation did not converge", ConvergenceWarning,
                          stacklevel=3)

    def scores(self, data, method="regression", *, columns=None):
        """Factor scores of observations, standardised by the fitted data's
        means and standard deviations (divisor n), as ``tarvona-efa --scores``.

        Parameters
        ----------
        data : pandas.DataFrame or numpy.ndarray
            The fitted variables, in the same order.
        method : {"regression", "bartlett", "tenberge"}

        Returns
        -------
        pandas.DataFrame
            Observations x factors.
        """
        labels, values = _labels_and_values(data, columns)
        if values.shape[1] != len(self._labels):
            raise ValueError(f"{values.shape[1]} variables; the model has {len(self._labels)}")
        scores = self._fit.scores(values, method)
        names = [f"Factor{k + 1}" for k in range(self.n_factors)]
        return _pandas().DataFrame(scores, index=_observation_index(data, values.shape[0]), columns=names)

    def to_dict(self):
        """The companion's JSON document, without the keys naming files."""
        return _without_file_keys(self._document)

    def summary(self):
        """The companion's report of the fit, from its method line to the
        fit statistics (without the list of files it writes)."""
        report = self._fit.report()
        end = report.rfind("\nFiles:")
        return report[:end if end > 0 else len(report)].rstrip("\n") + "\n"

    def __repr__(self):
        d = self._document
        return (f"<tarvona.EFAResult {d['method']}, {d['rotation']}: {self.n_factors} factors of "
                f"{len(self._labels)} variables, n={d['observations']}>")


def _rotation_settings(rotation, options):
    unknown = sorted(set(options) - set(_ROTATION_OPTIONS))
    if unknown:
        raise TypeError(f"unknown rotation option {unknown[0]!r}; the options are {', '.join(_ROTATION_OPTIONS)}")
    settings = {"rotation": rotation}
    settings.update(options)
    return settings


def efa(data=None, n_factors=None, *, correlation=None, n_obs=None, method="minres", rotation="oblimin",
        cor="pearson", columns=None, missing="pairwise", threads=None, bootstrap=None, level=0.95,
        **rotation_options):
    """Exploratory factor analysis, as ``tarvona-efa``.

    Parameters
    ----------
    data : pandas.DataFrame or numpy.ndarray, optional
        Observations in rows, variables in columns. Give either data or
        ``correlation`` with ``n_obs``.
    n_factors : int, optional
        Factors to fit; by default the parallel analysis decides, as the
        companion does.
    correlation : pandas.DataFrame or numpy.ndarray, optional
        A correlation matrix to factor instead of data.
    n_obs : int, optional
        The observations behind ``correlation``.
    method : {"minres", "ml", "pa", "pc", "dwls", "uls"}
        Minimum residual, maximum likelihood, principal axes or components;
        with ``cor="polychoric"`` also diagonally weighted or unweighted least
        squares, with the robust fit of lavaan's WLSMV and ULSMV
        (``fit["scaled"]``).
    rotation : str
        varimax, quartimax, equamax, geominT, bentlerT (orthogonal), oblimin,
        quartimin, geominQ, bentlerQ, promax (oblique) or none.
    cor : {"pearson", "polychoric"}
        The correlations of the data.
    columns : list of str, optional
        Names of the variables.
    missing : {"pairwise", "listwise", "fiml"}
        How missing values (NaN) are treated, as for :func:`correlations`.
    threads : int, optional
        As for :func:`correlations`.
    bootstrap : int, optional
        Replicates (2 to 100,000) of a bootstrap of the data: intervals and
        standard errors of the loadings, factor correlations, communalities
        and fit; the rows are drawn from ``seed``.
    level : float
        Of the intervals, between 0 and 1.
    **rotation_options
        ``gamma`` (oblimin), ``epsilon`` (geomin), ``kappa`` (promax),
        ``normalize`` (Kaiser normalisation; None: the criterion's default),
        ``max_iterations``, ``starts`` (random starts after the first) and
        ``seed``.

    Returns
    -------
    EFAResult

    Raises
    ------
    ValueError
        Bad data (as :func:`correlations`), a constant variable, a matrix
        that is not positive definite, an unknown method or rotation.
    TypeError
        Non-numeric data, an unknown rotation option.

    Examples
    --------
    >>> import numpy as np, tarvona
    >>> rng = np.random.default_rng(2)
    >>> f = rng.standard_normal((300, 2))
    >>> x = f @ np.kron(np.eye(2), np.full((1, 3), 0.8)) + 0.6 * rng.standard_normal((300, 6))
    >>> tarvona.efa(x, 2).loadings.shape
    (6, 2)
    """
    ordinal = _is_polychoric(cor)
    settings = _rotation_settings(rotation, rotation_options)
    factors = 0 if n_factors is None else int(n_factors)
    if n_factors is not None and factors < 1:
        raise ValueError(f"n_factors must be at least 1, not {n_factors}")
    if (data is None) == (correlation is None):
        raise ValueError("give either data or correlation (with n_obs)")
    if data is not None:
        if n_obs is not None:
            raise ValueError("n_obs goes with correlation")
        labels, values = _labels_and_values(data, columns, missing_allowed=True)
        replicates = None if bootstrap is None else int(bootstrap)
        return EFAResult(_core.fit_data(values, labels, factors, method, settings, ordinal, missing,
                                        _threads(threads), replicates, float(level)), labels)
    if bootstrap is not None:
        raise ValueError("a bootstrap draws from the data's observations; give data, not a correlation matrix")
    if n_obs is None:
        raise ValueError("correlation needs n_obs")
    if ordinal:
        raise ValueError('cor="polychoric" needs data; a correlation matrix is factored as it is')
    pandas = _pandas()
    if isinstance(correlation, pandas.DataFrame):
        labels = [str(c) for c in (correlation.columns if columns is None else columns)]
        r = correlation.to_numpy(dtype=np.float64)
    else:
        r = np.asarray(correlation, dtype=np.float64)
        if r.ndim != 2:
            raise ValueError("the correlation matrix must be square")
        labels = [f"V{j + 1}" for j in range(r.shape[1])] if columns is None else [str(c) for c in columns]
    return EFAResult(_core.fit_correlations(r, labels, int(n_obs), factors, method, settings, _threads(threads)), labels)


class ScalesResult:
    """Reliability of scales; every number of ``tarvona-scales --json``.

    Attributes
    ----------
    summary : pandas.DataFrame
        One row per scale: alpha, its interval, standardised alpha, lambda 6,
        omega total, the average and median r, signal/noise, mean and sd.
    items : pandas.DataFrame
        One row per scale and item: reversed, mean, sd, r.drop, r.cor, alpha
        if dropped.
    omega : dict
        The general factor: ``omega_h``, ``omega_total``, ``ecv`` and the
        general loadings.
    scores : pandas.DataFrame
        Each observation's scale scores (the mean of its items after
        reversing), observations x scales.
    intervals : pandas.DataFrame or None
        With ``bootstrap``: per scale the lower and upper bounds and the
        standard errors of alpha and omega total; the general factor's are
        in ``omega["intervals"]``.
    """

    _SUMMARY = ("alpha", "alpha_low", "alpha_high", "std_alpha", "lambda6", "omega_total", "average_r",
                "median_r", "signal_noise", "mean", "sd")

    def __init__(self, document, scores, index):
        pandas = _pandas()
        self._document = document
        rows = []
        item_rows = []
        for scale in document["scales"]:
            low, high = (scale["alpha_ci"] or [None, None])
            row = {key: scale.get(key) for key in self._SUMMARY}
            row["alpha_low"], row["alpha_high"] = low, high
            row["items"] = len(scale["items"])
            rows.append(row)
            for item in scale["item_stats"]:
                item_rows.append(dict(scale=scale["name"], **item))
        names = [scale["name"] for scale in document["scales"]]
        self.summary = pandas.DataFrame(rows, index=pandas.Index(names, name="scale"))
        self.items = pandas.DataFrame(item_rows).set_index(["scale", "item"])
        self.omega = dict(document["omega"])
        self.scores = pandas.DataFrame(scores, index=index, columns=names)
        self.intervals = None
        if "bootstrap" in document:
            self.intervals = pandas.DataFrame(
                [{f"{key}_{side}": scale["intervals"][key][side] for key in ("alpha", "omega_total")
                  for side in ("lower", "upper")} | {f"{key}_se": scale["standard_errors"][key]
                                                     for key in ("alpha", "omega_total")}
                 for scale in document["scales"]], index=pandas.Index(names, name="scale"))

    def to_dict(self):
        """The companion's JSON document, without the keys naming files."""
        return _without_file_keys(self._document)

    def __repr__(self):
        return "tarvona.ScalesResult\n" + self.summary[["alpha", "omega_total", "average_r", "items"]].to_string()


def scales(data, keys=None, *, loadings=None, min_loading=0.3, omega=None, cor="pearson", columns=None,
           missing="pairwise", threads=None, bootstrap=None, level=0.95, seed=1):
    """Reliability of scales, as ``tarvona-scales``.

    Parameters
    ----------
    data : pandas.DataFrame or numpy.ndarray
        Observations in rows, variables in columns.
    keys : dict, optional
        Scale name -> list of item names; ``"-NAME"`` reverses an item, e.g.
        ``{"Work": ["PAY", "TASKS", "-BOSS"]}``.
    loadings : pandas.DataFrame, optional
        Instead of keys: a pattern (variables x factors, e.g.
        ``tarvona.efa(...).loadings``); each variable joins the factor it
        loads most on, if at least ``min_loading``.
    min_loading : float
        With ``loadings``.
    omega : int, optional
        Group factors of the omega analysis (default: one per scale).
    cor : {"pearson", "polychoric"}
        ``"polychoric"``: ordinal alpha and omega, from the items'
        polychoric correlations.
    columns : list of str, optional
        Names of the variables.
    missing : {"pairwise", "listwise", "fiml"}
        How missing values (NaN) are treated, as for :func:`correlations`.
    threads : int, optional
        As for :func:`correlations`.
    bootstrap : int, optional
        Replicates (2 to 100,000) of a bootstrap: intervals of alpha and
        omega, the rows drawn from ``seed``.
    level : float
        Of the intervals, between 0 and 1.
    seed : int
        Of the bootstrap's draws.

    Returns
    -------
    ScalesResult

    Raises
    ------
    ValueError
        Bad data, an unknown item, a scale with fewer than 2 items, an item
        without variance.
    """
    ordinal = _is_polychoric(cor)
    labels, values = _labels_and_values(data, columns, missing_allowed=True)
    if (keys is None) == (loadings is None):
        raise ValueError("give either keys or loadings")
    given = []
    factor_names = []
    pattern = None
    if keys is not None:
        position = {label: j for j, label in enumerate(labels)}
        for name, items in keys.items():
            chosen = []
            for item in items:
                item = str(item)
                reversed_item = item.startswith("-")
                label = item[1:] if reversed_item else item
                if label not in position:
                    raise ValueError(f"scale {name}: {label} is not a variable of the data")
                chosen.append((position[label], reversed_item))
            given.append((str(name), chosen))
    else:
        pandas = _pandas()
        if isinstance(loadings, pandas.DataFrame):
            frame = loadings.reindex([str(i) for i in loadings.index])
            if list(frame.index) != labels:
                frame = frame.reindex(labels)
                if frame.isna().any().any():
                    raise ValueError("loadings must have a row for every variable of the data")
            factor_names = [str(c) for c in frame.columns]
            pattern = frame.to_numpy(dtype=np.float64)
        else:
            pattern = np.asarray(loadings, dtype=np.float64)
            factor_names = [f"Factor{k + 1}" for k in range(pattern.shape[1])]
    document, scores = _core.scales(values, labels, given, pattern, factor_names, float(min_loading),
                                    0 if omega is None else int(omega), ordinal, missing, _threads(threads),
                                    None if bootstrap is None else int(bootstrap), float(level), int(seed))
    return ScalesResult(json.loads(document), scores, _observation_index(data, values.shape[0]))


class EFA:
    """Exploratory factor analysis as a scikit-learn estimator.

    The constructor only stores its keywords; ``fit`` learns the model,
    ``transform`` gives factor scores. Works in ``sklearn.pipeline.Pipeline``
    and with ``sklearn.base.clone`` without importing scikit-learn.

    Parameters
    ----------
    n_factors : int, optional
        As in :func:`efa` (None: the parallel analysis decides).
    method, rotation, gamma, epsilon, kappa, normalize, max_iterations, starts, seed, cor, threads
        As in :func:`efa`.
    score_method : {"regression", "bartlett", "tenberge"}
        What ``transform`` computes.
    bootstrap, level
        As in :func:`efa`: the intervals land in ``result_.intervals``.

    Attributes
    ----------
    loadings_ : numpy.ndarray
        The rotated pattern, variables x factors.
    phi_ : numpy.ndarray
        The factor correlations.
    uniquenesses_ : numpy.ndarray
    fit_statistics_ : dict
    n_factors_ : int
    n_features_in_ : int
    feature_names_in_ : numpy.ndarray
        The column names of a fitted DataFrame (only when fitted on one).
    result_ : EFAResult
        Everything else the fit computed.

    Examples
    --------
    >>> import numpy as np, tarvona
    >>> rng = np.random.default_rng(3)
    >>> x = rng.standard_normal((100, 1)) @ np.full((1, 4), 0.8) + 0.6 * rng.standard_normal((100, 4))
    >>> tarvona.EFA(n_factors=1).fit(x).transform(x).shape
    (100, 1)
    """

    _PARAMETERS = ("n_factors", "method", "rotation", "gamma", "epsilon", "kappa", "normalize", "max_iterations",
                   "starts", "seed", "cor", "score_method", "threads", "bootstrap", "level")

    def __init__(self, n_factors=None, method="minres", rotation="oblimin", gamma=0.0, epsilon=0.01, kappa=4.0,
                 normalize=None, max_iterations=1000, starts=1, seed=1, cor="pearson", score_method="regression",
                 threads=None, bootstrap=None, level=0.95):
        self.n_factors = n_factors
        self.method = method
        self.rotation = rotation
        self.gamma = gamma
        self.epsilon = epsilon
        self.kappa = kappa
        self.normalize = normalize
        self.max_iterations = max_iterations
        self.starts = starts
        self.seed = seed
        self.cor = cor
        self.score_method = score_method
        self.threads = threads
        self.bootstrap = bootstrap
        self.level = level

    def get_params(self, deep=True):
        """The constructor's keywords and their values."""
        return {name: getattr(self, name) for name in self._PARAMETERS}

    def set_params(self, **params):
        """Sets constructor keywords; returns self."""
        for name, value in params.items():
            if name not in self._PARAMETERS:
                raise ValueError(f"invalid parameter {name!r} for EFA")
            setattr(self, name, value)
        return self

    def fit(self, X, y=None):
        """Fits the model to X (observations x variables); returns self."""
        self.result_ = efa(X, self.n_factors, method=self.method, rotation=self.rotation, gamma=self.gamma,
                           epsilon=self.epsilon, kappa=self.kappa, normalize=self.normalize,
                           max_iterations=self.max_iterations, starts=self.starts, seed=self.seed, cor=self.cor,
                           threads=self.threads, bootstrap=self.bootstrap, level=self.level)
        self.loadings_ = self.result_.loadings.to_numpy()
        self.phi_ = self.result_.phi.to_numpy()
        self.uniquenesses_ = self.result_.uniquenesses.to_numpy()
        self.fit_statistics_ = dict(self.result_.fit)
        self.n_factors_ = self.result_.n_factors
        self.n_features_in_ = self.loadings_.shape[0]
        if hasattr(X, "columns"):
            self.feature_names_in_ = np.asarray([str(c) for c in X.columns], dtype=object)
        elif hasattr(self, "feature_names_in_"):
            del self.feature_names_in_
        return self

    def transform(self, X):
        """Factor scores of X by the fitted model, observations x factors."""
        if not hasattr(self, "result_"):
            raise NotFittedError("this EFA is not fitted yet; call fit first")
        return self.result_.scores(X, self.score_method, columns=list(self.result_.loadings.index)).to_numpy()

    def fit_transform(self, X, y=None):
        """fit(X) then transform(X)."""
        return self.fit(X).transform(X)

    def __repr__(self):
        changed = [f"{name}={getattr(self, name)!r}" for name in self._PARAMETERS
                   if getattr(self, name) != EFA().get_params()[name]]
        return f"EFA({', '.join(changed)})"
