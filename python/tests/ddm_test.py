"""bcross.ddm: exact values through the module, responses by name or number,
the element-wise conventions of the module (broadcasting, out=, where=,
masks, pandas, errors), gradients against differences, the data's
log-likelihood (the same on any number of threads) and sampling."""

import warnings

import numpy as np
import pytest

import bcross
from bcross import ddm

# mpmath (40 digits, precise/reference/make_first_passage_cases.py): a = 1,
# v = 0, w = 0.01, t = 0.001, the start near the lower boundary.
EXACT = [
    (ddm.pdf, "lower", 120.0038948430136),
    (ddm.pdf, "upper", 1.8643798600235137e-209),
    (ddm.logpdf, "upper", -480.6173559526878),
    (ddm.cdf, "lower", 0.7518296340458492),
    (ddm.cdf, "upper", 3.8005987530502803e-215),
    (ddm.sf, "lower", 0.23817036595415073),
    (ddm.sf, "upper", 0.01),
]


@pytest.mark.parametrize("function, response, exact", EXACT)
def test_exact_values(function, response, exact):
    assert function(0.001, response, 1.0, 0.0, 0.01) == pytest.approx(exact, rel=1E-12, abs=1E-12)


def test_responses_by_name_or_number():
    t = np.array([0.3, 0.6, 0.9])
    by_number = ddm.pdf(t, np.array([1, 0, 1]), 1.0, 0.4, 0.6)
    np.testing.assert_array_equal(ddm.pdf(t, ["upper", "lower", "upper"], 1.0, 0.4, 0.6), by_number)
    np.testing.assert_array_equal(ddm.pdf(t, [1.0, 0.0, 1.0], 1.0, 0.4, 0.6), by_number)
    assert ddm.pdf(0.3, "upper", 1.0, 0.4, 0.6) == by_number[0]
    with pytest.raises(ValueError, match="response"):
        ddm.pdf(0.3, "up", 1.0, 0.4, 0.6)
    values, codes = ddm.pdf(t, [1, 2, 0.5], 1.0, 0.4, 0.6, return_errors=True)
    assert codes.tolist() == [0, 161, 161] and np.isnan(values[1:]).all()


def test_the_parts_fit_together():
    t = np.linspace(0.05, 3.0, 7)[:, None]
    model = dict(a=1.3, v=-0.7, w=0.35, t0=0.1, sv=0.6)
    for r in ("upper", "lower"):
        np.testing.assert_allclose(np.exp(ddm.logpdf(t, r, **model)), ddm.pdf(t, r, **model), rtol=1E-13)
        total = ddm.sf(0.0, r, **model)
        np.testing.assert_allclose(ddm.cdf(t, r, **model) + ddm.sf(t, r, **model), total, rtol=1E-12)
    assert ddm.sf(0, "upper", **model) + ddm.sf(0, "lower", **model) == pytest.approx(1.0, rel=1E-12)


def test_broadcasting_and_the_module_conventions():
    t, a = np.array([0.4, 0.8, 1.6]), np.array([[1.0], [2.0]])
    values = ddm.cdf(t, 1, a, 0.5, 0.5)
    assert values.shape == (2, 3)
    out = np.zeros((2, 3))
    assert ddm.cdf(t, 1, a, 0.5, 0.5, out=out, where=[True, False, True]) is out
    assert out[0, 1] == 0.0 and out[1, 2] == values[1, 2]
    masked = ddm.pdf(np.ma.masked_array(t, mask=[0, 1, 0]), 0, 1.0, 0.5, 0.5)
    assert masked.mask.tolist() == [False, True, False]
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"rt": [0.5, 0.9], "response": ["upper", "lower"]}, index=["x", "y"])
    series = ddm.pdf(frame["rt"], frame["response"], 1.0, 0.5, 0.5)
    assert list(series.index) == ["x", "y"]
    assert series["y"] == ddm.pdf(0.9, "lower", 1.0, 0.5, 0.5)


@pytest.mark.parametrize("model", [dict(a=0.0), dict(w=1.0), dict(w=0.1, sw=0.3), dict(sv=-1.0),
                                   dict(t0=-0.5), dict(st0=np.inf)])
def test_models_out_of_range(model):
    given = dict(a=1.0, v=0.5, w=0.5) | model
    with pytest.raises(bcross.ComputationError) as failure:
        ddm.pdf(1.0, 1, errors="raise", **given)
    assert failure.value.code == 161
    assert np.isnan(ddm.sf(1.0, 0, **given))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        ddm.cdf([1.0, 2.0], 0, errors="warn", **given)
    assert "2 of 2 elements failed" in str(caught[0].message)


@pytest.mark.parametrize("of, model", [
    ("logpdf", dict(a=1.4, v=0.9, w=0.4, t0=0.05, sv=0.7)),
    ("logpdf", dict(a=1.4, v=0.9, w=0.4, t0=0.05, sw=0.2, st0=0.1)),
    ("cdf", dict(a=1.4, v=0.9, w=0.4, t0=0.05, sv=0.7)),
    ("cdf", dict(a=1.4, v=0.9, w=0.4, t0=0.05, sw=0.2)),
    ("cdf", dict(a=1.4, v=0.9, w=0.4, t0=0.05, st0=0.1))])
def test_gradient_against_differences(of, model):
    t = np.array([0.12, 0.5, 2.0])
    value, gradient = getattr(ddm, of), getattr(ddm, "grad_" + of)
    for r in ("upper", "lower"):
        g = gradient(t, r, **model)
        for p in ddm.PARAMETERS:
            if model.get(p, 0.0) == 0.0 and p in ("sv", "sw", "st0"):
                continue  # the limit at 0 is one-sided
            h = 1E-6
            up, down = dict(model), dict(model)
            up[p] = up.get(p, 0.0) + h
            down[p] = down.get(p, 0.0) - h
            difference = (value(t, r, **up) - value(t, r, **down)) / (2 * h)
            np.testing.assert_allclose(g[p], difference, rtol=1E-6, atol=1E-6, err_msg=p)


def test_loglik_and_its_gradient():
    model = dict(a=1.2, v=0.6, w=0.55, t0=0.2, sv=0.4)
    t, r = ddm.rvs(3000, **model, seed=3)
    value = ddm.loglik(t, r, **model)
    assert value == pytest.approx(np.sum(ddm.logpdf(t, r, **model)), rel=1E-13)
    assert ddm.loglik(t, r, **model, threads=1) == ddm.loglik(t, r, **model, threads=5)
    g = ddm.grad_loglik(t, r, **model)
    per_trial = ddm.grad_logpdf(t, r, **model)
    for p in ddm.PARAMETERS:
        assert g[p] == pytest.approx(np.sum(per_trial[p]), rel=1E-10, abs=1E-8)
    named = np.where(r == 1, "upper", "lower")
    assert ddm.loglik(t, named, **model) == value
    early = t.copy()
    early[0] = 0.1
    assert ddm.loglik(early, r, **model) == -np.inf
    early[0] = np.nan
    with pytest.raises(bcross.ComputationError, match="161"):
        ddm.loglik(early, r, **model)
    with pytest.raises(ValueError):
        ddm.loglik(t, r[:10], **model)


def test_samples():
    model = dict(a=1.0, v=1.0, w=0.5, t0=0.3)
    t, r = ddm.rvs(4000, **model, seed=11)
    assert t.shape == r.shape == (4000,) and set(np.unique(r)) == {0, 1}
    assert t.min() > 0.3
    again, _ = ddm.rvs(4000, **model, seed=11, threads=1)
    np.testing.assert_array_equal(again, t)
    # Kolmogorov-Smirnov on one axis: F_lower(t), or P(lower) + F_upper(t)
    lower = ddm.sf(0.0, 0, **model)
    G = np.where(r == 0, ddm.cdf(t, 0, **model), lower + ddm.cdf(t, 1, **model))
    G.sort()
    n = len(G)
    D = max(np.max(np.arange(1, n + 1) / n - G), np.max(G - np.arange(n) / n))
    assert D < 1.63 / np.sqrt(n)
    with pytest.raises(bcross.ComputationError, match="161"):
        ddm.rvs(10, a=1.0, v=0.0, w=1.5)
    with pytest.raises(ValueError):
        ddm.rvs(2.5, 1.0, 0.0, 0.5)
