"""Bootstrap intervals and determinacy from Python: the same numbers as the
companions' documents, and the same refusals."""

import json
import os
import shutil
import subprocess

import numpy as np
import pandas as pd
import pytest

import tarvona

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
BIN = os.environ.get("TARVONA_BIN_DIR", os.path.join(ROOT, "build"))
SURVEY = os.path.join(ROOT, "examples", "SURVEY.dat")
KEYS = os.path.join(ROOT, "examples", "survey.keys")


@pytest.fixture(scope="module")
def survey():
    tokens = open(SURVEY).read().split()
    n, p = int(tokens[0]), int(tokens[1])
    labels = tokens[2:2 + p]
    rows = [tokens[2 + p + i * (p + 1):2 + p + (i + 1) * (p + 1)] for i in range(n)]
    return pd.DataFrame([[float(v) for v in row[1:]] for row in rows], columns=labels)


def companion(tmp_path, name, *arguments):
    shutil.copy(SURVEY, tmp_path / "SURVEY.dat")
    shutil.copy(KEYS, tmp_path / "survey.keys")
    run = subprocess.run([os.path.join(BIN, "tarvona-" + name), "SURVEY", *arguments, "--json", "-"],
                         cwd=tmp_path, capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def test_efa_bootstrap_equals_the_companion(tmp_path, survey):
    expected = companion(tmp_path, "efa", "-n", "3", "--bootstrap", "20", "--level", "0.9", "--seed", "5")
    result = tarvona.efa(survey, 3, bootstrap=20, level=0.9, seed=5)
    got = result.to_dict()
    assert got["intervals"] == expected["intervals"]
    assert got["standard_errors"] == expected["standard_errors"]
    assert result.intervals["replicates"] == 20
    lower, upper = result.intervals["loadings"]
    assert lower.to_numpy().tolist() == expected["intervals"]["loadings"]["lower"]
    assert list(upper.index) == list(survey.columns)
    assert np.all(lower.to_numpy() <= upper.to_numpy())
    assert result.intervals["fit"]["rmsea"] == (expected["intervals"]["fit"]["rmsea"]["lower"],
                                                expected["intervals"]["fit"]["rmsea"]["upper"])
    assert result.standard_errors["phi"].to_numpy().tolist() == expected["standard_errors"]["phi"]
    assert list(result.determinacy) == expected["determinacy"]


def test_efa_without_bootstrap_has_no_intervals(survey):
    result = tarvona.efa(survey, 3)
    assert result.intervals is None and result.standard_errors is None
    assert len(result.determinacy) == 3


def test_scales_bootstrap_equals_the_companion(tmp_path, survey):
    expected = companion(tmp_path, "scales", "--keys", "survey.keys", "--bootstrap", "12", "--seed", "4")
    keys = {"Health": ["SLEEP", "ENERGY", "FITNESS", "APPETITE"], "Social": ["FRIENDS", "FAMILY", "CLUBS", "TALK"],
            "Work": ["PAY", "TASKS", "BOSS", "CAREER"]}
    result = tarvona.scales(survey, keys, bootstrap=12, seed=4)
    got = result.to_dict()
    assert got["scales"] == expected["scales"]
    assert got["omega"] == expected["omega"]
    assert result.intervals.loc["Work", "alpha_lower"] == expected["scales"][2]["intervals"]["alpha"]["lower"]
    assert result.intervals.loc["Health", "omega_total_se"] == \
        expected["scales"][0]["standard_errors"]["omega_total"]


@pytest.mark.parametrize("call, message", [
    (lambda data: tarvona.efa(data, 3, bootstrap=1), "a bootstrap needs from 2 to 100000 replicates, not 1"),
    (lambda data: tarvona.efa(data, 3, bootstrap=10, level=1.5),
     r"the level of the intervals must lie between 0 and 1 \(0.95 for 95%\), not 1.5"),
    (lambda data: tarvona.efa(correlation=data.corr(), n_obs=300, n_factors=3, bootstrap=10),
     "a bootstrap draws from the data's observations"),
    (lambda data: tarvona.scales(data, {"Work": ["PAY", "TASKS"]}, bootstrap=100001),
     "a bootstrap needs from 2 to 100000 replicates, not 100001"),
])
def test_bad_bootstrap_input_is_a_value_error(survey, call, message):
    with pytest.raises(ValueError, match=message):
        call(survey)


def test_estimator_keeps_the_bootstrap_keywords(survey):
    model = tarvona.EFA(n_factors=3, bootstrap=8, level=0.8, seed=2)
    assert model.get_params()["bootstrap"] == 8
    fitted = model.fit(survey)
    assert fitted.result_.intervals["replicates"] == 8
    assert fitted.result_.intervals["level"] == 0.8
    assert fitted.result_.to_dict() == tarvona.efa(survey, 3, bootstrap=8, level=0.8, seed=2).to_dict()
