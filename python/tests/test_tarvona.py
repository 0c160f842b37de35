"""The package against the companions' JSON documents on the bundled survey
(every number equal), against numpy on a clean structure, its refusals, two
threads at once and the estimator inside a scikit-learn pipeline."""

import json
import os
import shutil
import subprocess
import threading

import numpy as np
import pandas as pd
import pytest

import tarvona

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
BIN = os.environ.get("TARVONA_BIN_DIR", os.path.join(ROOT, "build"))
SURVEY = os.path.join(ROOT, "examples", "SURVEY.dat")
KEYS = os.path.join(ROOT, "examples", "survey.keys")
FILE_KEYS = {"data_set", "source", "files", "data_file", "plot_file", "file"}


def read_data_file(path):
    """A raw data file: header, labels, then each observation's label and values."""
    tokens = open(path).read().split()
    n, p = int(tokens[0]), int(tokens[1])
    labels = tokens[2:2 + p]
    rows = [tokens[2 + p + i * (p + 1):2 + p + (i + 1) * (p + 1)] for i in range(n)]
    return pd.DataFrame([[float(v) for v in row[1:]] for row in rows], columns=labels,
                        index=[row[0] for row in rows])


@pytest.fixture(scope="module")
def survey():
    return read_data_file(SURVEY)


def companion(tmp_path, name, *arguments):
    """The document the companion prints with --json - in a copy of the survey."""
    shutil.copy(SURVEY, tmp_path / "SURVEY.dat")
    shutil.copy(KEYS, tmp_path / "survey.keys")
    run = subprocess.run([os.path.join(BIN, "tarvona-" + name), "SURVEY", *arguments, "--json", "-"],
                         cwd=tmp_path, capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def without_files(document):
    return {key: value for key, value in document.items() if key not in FILE_KEYS}


def test_check_equals_the_companion(tmp_path, survey):
    expected = companion(tmp_path, "check", "--iterations", "200", "--seed", "7")
    result = tarvona.check(survey, iterations=200, seed=7)
    got = result.to_dict()
    expected["data"] = without_files(expected["data"])
    got["data"] = without_files(got["data"])
    assert got == without_files(expected)
    assert result.kmo == expected["adequacy"]["kmo"]
    assert result.msa["BOSS"] == [v["msa"] for v in expected["adequacy"]["variables"] if v["variable"] == "BOSS"][0]
    assert result.bartlett == expected["adequacy"]["bartlett"]
    assert list(result.parallel["observed_factors"]) == expected["number_of_factors"]["parallel"]["observed_factors"]
    assert list(result.map["squared"]) == expected["number_of_factors"]["map"]["squared"]
    assert result.suggested["parallel_factors"] == 3
    assert result.suggested["text"] == expected["suggested"]


@pytest.mark.parametrize("arguments, keywords", [
    (["--factors", "3"], dict(n_factors=3)),
    (["--factors", "3", "--method", "ml", "--rotate", "geominQ", "--epsilon", "0.05", "--starts", "3"],
     dict(n_factors=3, method="ml", rotation="geominQ", epsilon=0.05, starts=3)),
    (["--factors", "2", "--rotate", "varimax", "--no-normalize"],
     dict(n_factors=2, rotation="varimax", normalize=False)),
    ([], dict()),
])
def test_efa_equals_the_companion(tmp_path, survey, arguments, keywords):
    expected = companion(tmp_path, "efa", *arguments)
    result = tarvona.efa(survey, **keywords)
    assert result.to_dict() == without_files(expected)
    assert result.n_factors == expected["factors"]
    assert result.loadings.to_numpy().tolist() == expected["loadings"]
    assert result.phi.to_numpy().tolist() == expected["phi"]
    assert list(result.uniquenesses) == expected["uniquenesses"]
    assert result.fit == expected["fit"]
    assert result.converged == expected["converged"]
    assert list(result.loadings.index) == list(survey.columns)


def test_efa_scores_are_the_companions(tmp_path, survey):
    for method in ("regression", "bartlett", "tenberge"):
        companion(tmp_path, "efa", "--factors", "3", "--scores", method)
        lines = (tmp_path / "SURVEY.esc").read_text().splitlines()
        written = np.array([[float(v) for v in line.split()[1:]] for line in lines[2:] if line.strip()])
        scores = tarvona.efa(survey, 3).scores(survey, method)
        assert list(scores.index) == list(survey.index)
        # The file holds 6 significant digits.
        np.testing.assert_allclose(scores.to_numpy(), written, rtol=1e-5, atol=1e-6)


def test_efa_report_is_the_companions_from_the_pattern_on(tmp_path, survey):
    shutil.copy(SURVEY, tmp_path / "SURVEY.dat")
    report = subprocess.run([os.path.join(BIN, "tarvona-efa"), "SURVEY", "--factors", "3"], cwd=tmp_path,
                            capture_output=True, text=True, check=True).stdout
    text = tarvona.efa(survey, 3).summary()
    pattern = text.index("Pattern (rotated loadings)")
    assert text[pattern:] in report
    # Without a rotation the summary is the unrotated report, never empty.
    unrotated = tarvona.efa(survey, 3, rotation="none").summary()
    assert "Loadings (unrotated)" in unrotated and "RMSEA" in unrotated
    assert repr(tarvona.efa(survey, 3)) == "<tarvona.EFAResult minres, oblimin: 3 factors of 12 variables, n=300>"


@pytest.mark.parametrize("threads", [2, 3])
def test_thread_counts_give_the_same_bits(survey, threads):
    assert tarvona.correlations(survey, threads=threads).equals(tarvona.correlations(survey, threads=1))
    ordinal = tarvona.correlations(survey, "polychoric", threads=threads)
    assert ordinal.equals(tarvona.correlations(survey, "polychoric", threads=1))
    assert tarvona.efa(survey, threads=threads).to_dict() == tarvona.efa(survey, threads=1).to_dict()
    assert (tarvona.check(survey, iterations=40, threads=threads).to_dict()
            == tarvona.check(survey, iterations=40, threads=1).to_dict())


def test_estimator_conventions(survey):
    from tarvona.exceptions import ConvergenceWarning, NotFittedError

    with pytest.raises(NotFittedError) as raised:
        tarvona.EFA(n_factors=2).transform(survey)
    assert isinstance(raised.value, ValueError) and isinstance(raised.value, AttributeError)
    fitted = tarvona.EFA(n_factors=3, cor="polychoric", score_method="bartlett").fit(survey)
    assert list(fitted.feature_names_in_) == list(survey.columns) and fitted.n_features_in_ == 12
    np.testing.assert_array_equal(fitted.transform(survey),
                                  tarvona.efa(survey, 3, cor="polychoric").scores(survey, "bartlett").to_numpy())
    assert not hasattr(tarvona.EFA(n_factors=3).fit(survey.to_numpy()), "feature_names_in_")
    with pytest.warns(ConvergenceWarning, match="oblimin rotation did not converge"):
        tarvona.efa(survey, 3, max_iterations=1)


def test_scales_equal_the_companion(tmp_path, survey):
    expected = companion(tmp_path, "scales", "--keys", "survey.keys")
    keys = {"Health": ["SLEEP", "ENERGY", "FITNESS", "APPETITE"], "Social": ["FRIENDS", "FAMILY", "CLUBS", "TALK"],
            "Work": ["PAY", "TASKS", "BOSS", "CAREER"]}
    result = tarvona.scales(survey, keys)
    got = result.to_dict()
    assert got["scales"] == expected["scales"]
    assert got["omega"] == expected["omega"]
    assert result.summary.loc["Work", "alpha"] == expected["scales"][2]["alpha"]
    assert result.items.loc[("Health", "SLEEP"), "r_drop"] == expected["scales"][0]["item_stats"][0]["r_drop"]
    assert result.omega["omega_h"] == expected["omega"]["omega_h"]
    # The scores are the means of the items, here without reversals.
    np.testing.assert_array_equal(result.scores["Social"].to_numpy(),
                                  survey[keys["Social"]].sum(axis=1).to_numpy() / 4)


def test_reversed_items_and_scores_follow_the_companion(tmp_path, survey):
    (tmp_path / "reversed.keys").write_text("Mixed: PAY -TASKS BOSS -SLEEP\n")
    shutil.copy(SURVEY, tmp_path / "SURVEY.dat")
    run = subprocess.run([os.path.join(BIN, "tarvona-scales"), "SURVEY", "--keys", "reversed.keys", "--scores",
                          "--json", "-"], cwd=tmp_path, capture_output=True, text=True, check=True)
    expected = json.loads(run.stdout)
    result = tarvona.scales(survey, {"Mixed": ["PAY", "-TASKS", "BOSS", "-SLEEP"]})
    assert result.to_dict()["scales"] == expected["scales"]
    lines = (tmp_path / "SURVEY.ssc").read_text().splitlines()
    written = np.array([float(line.split()[1]) for line in lines[2:] if line.strip()])
    np.testing.assert_allclose(result.scores["Mixed"].to_numpy(), written, rtol=1e-6)


def test_scales_from_loadings(survey):
    fitted = tarvona.efa(survey, 3)
    result = tarvona.scales(survey, loadings=fitted.loadings)
    assert sorted(len(items) for items in [s["items"] for s in result.to_dict()["scales"]]) == [4, 4, 4]


def test_correlations_are_the_programs(tmp_path, survey):
    r = tarvona.correlations(survey)
    np.testing.assert_allclose(r.to_numpy(), np.corrcoef(survey.to_numpy(), rowvar=False), rtol=0, atol=1e-14)
    assert (np.diag(r.to_numpy()) == 1.0).all()
    shutil.copy(SURVEY, tmp_path / "SURVEY.dat")
    subprocess.run([os.path.join(BIN, "tarvona"), "SURVEY", "-N1"], cwd=tmp_path, capture_output=True, check=True)
    lines = (tmp_path / "SURVEY.cor").read_text().splitlines()
    cor = [line.split() for line in lines[2:] if line.strip()]
    for j, row in enumerate(cor):
        for k, text in enumerate(row[1:]):
            assert f"{r.iat[j, k]:.6g}" == f"{float(text):.6g}" or float(text) == pytest.approx(r.iat[j, k], abs=5e-6)
    # Row and column order: the same bits, read in place.
    values = survey.to_numpy()
    for order in (np.ascontiguousarray(values), np.asfortranarray(values)):
        assert (tarvona.correlations(order, columns=survey.columns).to_numpy() == r.to_numpy()).all()


def test_clean_structure_against_numpy():
    loadings = np.array([[0.8, 0], [0.7, 0], [0.6, 0], [0, 0.75], [0, 0.65], [0, 0.55]])
    r = loadings @ loadings.T
    np.fill_diagonal(r, 1.0)
    result = tarvona.efa(correlation=r, n_obs=500, n_factors=2, method="ml", rotation="varimax")
    fitted = result.loadings.to_numpy()
    # The factors may come in either order and sign.
    order = np.argmax(np.abs(fitted), axis=1)
    assert list(order[:3]) == [order[0]] * 3 and order[3] != order[0]
    np.testing.assert_allclose(np.abs(fitted).max(axis=1), loadings.max(axis=1), atol=1e-5)
    np.testing.assert_allclose(result.uniquenesses.to_numpy(), 1 - (loadings ** 2).sum(axis=1), atol=1e-5)
    assert result.fit["chi_square"] == pytest.approx(0, abs=1e-6)

    rng = np.random.default_rng(5)
    data = rng.standard_normal((400, 6)) * [1, 2, 3, 4, 5, 6] + [10, 20, 30, 40, 50, 60]
    c = tarvona.correlations(data)
    np.testing.assert_allclose(c.to_numpy(), np.corrcoef(data, rowvar=False), atol=1e-14)
    np.testing.assert_allclose(list(c.attrs["standard_deviations"].values()), data.std(axis=0), rtol=1e-14)


ERRORS = [
    # NaN is a missing answer: here it leaves a pair too few joint answers.
    ("nan", lambda: tarvona.correlations(pd.DataFrame({"a": [1.0, 2, 3], "b": [1.0, np.nan, 2]})),
     ValueError, "variables a and b are both answered by 2 observations; their correlation needs at least 3"),
    ("infinity", lambda: tarvona.efa(pd.DataFrame({"a": [1.0, 2, 3], "bb": [1.0, np.inf, 2]}), 1),
     ValueError, "column bb holds a value that is not a finite number"),
    ("one observation", lambda: tarvona.check(np.ones((1, 3))), ValueError, "1 observations; at least 2"),
    ("constant", lambda: tarvona.efa(pd.DataFrame({"x": [1.0, 2, 4, 3], "same": [2.0, 2, 2, 2],
                                                   "y": [3.0, 1, 2, 5]}), 1),
     ValueError, "variable same is constant; leave it out"),
    ("text column", lambda: tarvona.check(pd.DataFrame({"a": [1, 2, 3], "name": ["x", "y", "z"]})),
     TypeError, "column name is not numeric"),
    ("shape", lambda: tarvona.correlations(np.arange(6.0)), ValueError, "must be 2-dimensional"),
    ("method", lambda: tarvona.efa(np.random.default_rng(1).standard_normal((50, 4)), 1, method="mle"),
     ValueError, "not a method (minres, ml, pa, pc, dwls, uls): mle"),
    ("rotation", lambda: tarvona.efa(np.random.default_rng(1).standard_normal((50, 4)), 2, rotation="obmin"),
     ValueError, "not a rotation (none, varimax, quartimax, equamax, geominT, bentlerT, oblimin, quartimin, "
     "geominQ, bentlerQ, promax): obmin"),
    ("rotation option", lambda: tarvona.efa(np.random.default_rng(1).standard_normal((50, 4)), 2, delta=1),
     TypeError, "unknown rotation option 'delta'"),
    ("not a correlation matrix", lambda: tarvona.efa(correlation=np.array([[1, 0.5], [0.4, 1.0]]), n_obs=10,
                                                     n_factors=1),
     ValueError, "not symmetric: row V2 holds 0.4 where row V1 holds 0.5"),
    ("unknown item", lambda: tarvona.scales(pd.DataFrame({"a": [1.0, 2, 3], "b": [2.0, 1, 3]}), {"S": ["a", "c"]}),
     ValueError, "scale S: c is not a variable of the data"),
    ("cor", lambda: tarvona.correlations(np.ones((3, 2)), method="spearman"), ValueError,
     "cor must be one of pearson, polychoric"),
    ("threads", lambda: tarvona.correlations(np.ones((3, 2)), threads=0), ValueError,
     "threads must be from 1 to 1024"),
]


@pytest.mark.parametrize("name, call, error, message", ERRORS, ids=[e[0] for e in ERRORS])
def test_bad_input_is_an_exception(name, call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_two_threads_compute_at_once(survey):
    expected = tarvona.efa(survey, 3).to_dict()
    results = [None] * 4
    failures = []

    def work(i):
        try:
            if i % 2:
                results[i] = tarvona.efa(survey, 3).to_dict()
            else:
                tarvona.correlations(pd.DataFrame({"a": [1.0, np.nan], "b": [1.0, 2.0]}))
        except ValueError as error:
            results[i] = str(error)
        except Exception as error:  # noqa: BLE001 - reported below
            failures.append(error)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures
    assert results[1] == expected and results[3] == expected
    assert "variables a and b" in results[0] and "variables a and b" in results[2]


def test_estimator_in_a_pipeline(survey):
    sklearn = pytest.importorskip("sklearn")
    from sklearn.base import clone
    from sklearn.pipeline import Pipeline
    from sklearn.preprocessing import StandardScaler

    assert sklearn
    pipeline = Pipeline([("scale", StandardScaler()), ("efa", tarvona.EFA(n_factors=3, rotation="promax"))])
    scores = pipeline.fit_transform(survey.to_numpy())
    assert scores.shape == (300, 3)
    fitted = pipeline.named_steps["efa"]
    assert fitted.loadings_.shape == (12, 3) and fitted.phi_.shape == (3, 3)
    assert set(fitted.fit_statistics_) >= {"chi_square", "rmsea", "tli", "bic"}
    # Standardising first changes nothing: the correlations are the same.
    direct = tarvona.efa(survey, 3, rotation="promax")
    np.testing.assert_allclose(fitted.loadings_, direct.loadings.to_numpy(), atol=1e-9)
    twin = clone(pipeline)
    assert twin.named_steps["efa"].get_params() == fitted.get_params()
    assert not hasattr(twin.named_steps["efa"], "loadings_")
    twin.set_params(efa__n_factors=2)
    assert twin.fit(survey.to_numpy()).named_steps["efa"].loadings_.shape == (12, 2)


def test_polychoric_equals_the_companions(tmp_path, survey):
    expected = companion(tmp_path, "efa", "--factors", "3", "--cor", "poly")
    result = tarvona.efa(survey, 3, cor="polychoric")
    assert result.to_dict() == without_files(expected)
    assert expected["correlation"] == "polychoric"

    expected = companion(tmp_path, "check", "--cor", "poly")
    got = tarvona.check(survey, cor="polychoric").to_dict()
    expected["data"] = without_files(expected["data"])
    got["data"] = without_files(got["data"])
    assert got == without_files(expected)

    expected = companion(tmp_path, "scales", "--keys", "survey.keys", "--cor", "poly")
    keys = {"Health": ["SLEEP", "ENERGY", "FITNESS", "APPETITE"], "Social": ["FRIENDS", "FAMILY", "CLUBS", "TALK"],
            "Work": ["PAY", "TASKS", "BOSS", "CAREER"]}
    got = tarvona.scales(survey, keys, cor="polychoric").to_dict()
    assert got["scales"] == expected["scales"] and got["omega"] == expected["omega"]

    r = tarvona.correlations(survey, method="polychoric")
    assert r.attrs["smoothed"] == expected["smoothed"]
    assert r.attrs["thresholds"] == expected["thresholds"]
    written = [row.split() for row in (tmp_path / "SURVEY.pcr").read_text().splitlines()[2:] if row.strip()]
    np.testing.assert_allclose(r.to_numpy(), [[float(v) for v in row[1:]] for row in written], atol=5e-6)


def test_tetrachoric_with_thresholds_at_zero():
    # Two yes/no items split half and half: rho = sin(2 pi (p11 - 1/4)).
    pairs = [(0, 0)] * 35 + [(1, 1)] * 35 + [(0, 1)] * 15 + [(1, 0)] * 15
    r = tarvona.correlations(np.array(pairs, dtype=float), method="polychoric")
    assert r.iat[0, 1] == pytest.approx(np.sin(2 * np.pi * (0.35 - 0.25)), abs=1e-9)
    assert r.attrs["thresholds"]["V1"] == [pytest.approx(0.0, abs=1e-12)]


def test_docstring_examples_run():
    import doctest

    import tarvona._api

    failed, attempted = doctest.testmod(tarvona._api)
    assert attempted > 0 and failed == 0


@pytest.mark.parametrize("method", ["dwls", "uls"])
def test_ordinal_least_squares_equals_the_companion(tmp_path, survey, method):
    expected = companion(tmp_path, "efa", "--factors", "3", "--cor", "poly", "--method", method)
    result = tarvona.efa(survey, 3, cor="polychoric", method=method)
    assert result.to_dict() == without_files(expected)
    assert expected["fit"]["estimator"] == {"dwls": "WLSMV", "uls": "ULSMV"}[method]
    with pytest.raises(ValueError, match=f"{method} fits the polychoric correlations"):
        tarvona.efa(survey, 3, method=method)
