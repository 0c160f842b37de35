"""Missing values (NaN) through the package: pairwise correlations against
numpy over each pair's complete rows, listwise against the complete rows,
and the analyses' records of what was missing."""
import json
import os

import numpy as np
import pytest

import tarvona

SURVEY_NA = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "SURVEY_NA.dat")


def survey_with_missing():
    tokens = open(SURVEY_NA).read().split()
    n, p = int(tokens[0]), int(tokens[1])
    labels = tokens[2 : 2 + p]
    rows = [tokens[2 + p + i * (p + 1) + 1 : 2 + p + (i + 1) * (p + 1)] for i in range(n)]
    values = np.array([[np.nan if t == "NA" else float(t) for t in row] for row in rows])
    return labels, values


def test_pairwise_correlations_are_numpys_over_each_pairs_rows():
    labels, x = survey_with_missing()
    r = tarvona.correlations(x, columns=labels)
    for j in range(len(labels)):
        for k in range(j + 1, len(labels)):
            both = ~np.isnan(x[:, j]) & ~np.isnan(x[:, k])
            expected = np.corrcoef(x[both, j], x[both, k])[0, 1]
            assert r.iloc[j, k] == pytest.approx(expected, abs=1e-12)
    assert r.attrs["means"]["PAY"] == pytest.approx(np.nanmean(x[:, 8]), abs=1e-12)
    # Listwise: the complete rows' correlations, to the bit.
    complete = x[~np.isnan(x).any(axis=1)]
    listwise = tarvona.correlations(x, columns=labels, missing="listwise")
    assert (listwise.to_numpy() == tarvona.correlations(complete, columns=labels).to_numpy()).all()


def test_analyses_record_the_missing_answers():
    labels, x = survey_with_missing()
    fit = tarvona.efa(x, 3, columns=labels)
    document = fit.to_dict()
    assert document["missing"]["method"] == "pairwise"
    assert document["missing"]["complete"] == 266
    assert document["missing"]["pairwise_n"]["smallest"] == 282
    listwise = tarvona.efa(x, 3, columns=labels, missing="listwise").to_dict()
    assert listwise["observations"] == 266
    checked = tarvona.check(x, iterations=20, columns=labels, missing="listwise")
    assert checked.to_dict()["missing"]["method"] == "listwise"


def test_refusals():
    labels, x = survey_with_missing()
    with pytest.raises(ValueError, match="missing must be pairwise, listwise or fiml, not mean"):
        tarvona.correlations(x, columns=labels, missing="mean")
    with pytest.raises(ValueError, match="cannot be estimated by fiml yet"):
        tarvona.efa(x, 3, columns=labels, missing="fiml")
    x[0, 0] = np.inf
    with pytest.raises(ValueError, match="column SLEEP holds a value that is not a finite number"):
        tarvona.correlations(x, columns=labels)
