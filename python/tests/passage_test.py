"""bcross.first_passage: the distribution object of the general problem's
first passage against the module's own crossing probability, its inverses,
broadcasting, errors and draws."""

import numpy as np
import pandas as pd
import pytest

import bcross

PROBLEMS = [  # (lower, upper, drift): constant levels, converging and diverging lines, one line
    (-1.0, 0.5, 0.3),
    ((-1.0, 0.3), (1.5, -0.4), 0.2),
    ((-0.5, -0.2), (1.0, 0.6), 0.1),
    (None, (1.0, 0.5), 0.0),
]


@pytest.mark.parametrize("lower, upper, drift", PROBLEMS)
def test_the_sides_make_the_crossing_probability(lower, upper, drift):
    X = bcross.first_passage(lower=lower, upper=upper, drift=drift)
    t = np.array([0.05, 0.7, 3.0])
    crossed = X.cdf(t, "lower") if lower is not None else 0.0
    crossed = crossed + X.cdf(t, "upper")
    Q = bcross.general(0, t, lower=lower, upper=upper, drift=drift, crossing=True)
    np.testing.assert_allclose(crossed, Q, rtol=1E-12)
    for side in [s for s, line in (("lower", lower), ("upper", upper)) if line is not None]:
        np.testing.assert_allclose(X.cdf(t, side) + X.sf(t, side), X.total(side), rtol=1E-12)
        np.testing.assert_allclose(X.logsf(t, side), np.log(X.sf(t, side)), rtol=1E-14)
        np.testing.assert_allclose(X.logpdf(t, side), np.log(X.pdf(t, side)), rtol=1E-13)


def test_ppf_inverts_the_defective_cdf():
    X = bcross.first_passage(lower=(-1.0, 0.3), upper=(1.5, -0.4), drift=0.2)
    total = X.total(1)
    q = total * np.array([1E-12, 0.25, 0.75, 1 - 1E-9])
    np.testing.assert_allclose(X.cdf(X.ppf(q, 1), 1), q, rtol=1E-12)
    assert X.ppf(0.0, 1) == 0.0 and X.ppf(total, 1) == np.inf
    values, codes = X.ppf([1.01 * total, -0.5], 1, return_errors=True)
    assert np.isnan(values).all() and codes.tolist() == [161, 161]


def test_broadcasting_with_the_distributions_numbers():
    drift = np.array([0.0, 1.0, -2.0])
    X = bcross.first_passage(lower=-1.0, upper=1.0, drift=drift)
    t = np.array([0.5, 2.0])[:, None]
    f = X.pdf(t, "upper")
    assert f.shape == (2, 3)
    for j, m in enumerate(drift):
        one = bcross.first_passage(lower=-1.0, upper=1.0, drift=m)
        assert f[1, j] == one.pdf(2.0, "upper")
    one = bcross.first_passage(lower=-1.0, upper=1.0)
    series = one.cdf(pd.Series([0.5, 1.0], index=["a", "b"]), "lower")
    assert isinstance(series, pd.Series) and list(series.index) == ["a", "b"]
    assert series["a"] == one.cdf(0.5, "lower")


def test_errors():
    with pytest.raises(ValueError):
        bcross.first_passage()
    X = bcross.first_passage(lower=-1.0, upper=1.0, start=[0.0, 2.0])  # the second start outside
    values, codes = X.pdf(0.5, "upper", return_errors=True)
    assert np.isfinite(values[0]) and np.isnan(values[1]) and codes.tolist() == [0, 161]
    with pytest.raises(bcross.ComputationError) as e:
        X.cdf(0.5, "upper", errors="raise")
    assert e.value.code == 161 and e.value.index == (1,)
    Y = bcross.first_passage(lower=-1.0, upper=1.0)
    with pytest.raises(ValueError):
        Y.pdf(0.5, "middle")
    assert Y.pdf(0.5, 2, return_errors=True)[1] == 161
    with pytest.raises(ValueError):
        X.rvs(3)  # the start is an array
    with pytest.raises(bcross.ComputationError):
        bcross.first_passage(lower=1.0, upper=2.0).rvs(3)  # the start 0 is outside


def test_draws():
    X = bcross.first_passage(lower=(-0.5, -0.2), upper=(1.0, 0.6), drift=0.1)
    t, s = X.rvs(20000, seed=11)
    assert t.dtype == np.float64 and s.dtype == np.int8
    never = s == -1
    assert np.isinf(t[never]).all() and np.isfinite(t[~never]).all()
    for side in (0, 1):  # each side's share within four standard errors of its total
        p = X.total(side)
        assert abs(np.mean(s == side) - p) < 4 * np.sqrt(p * (1 - p) / len(s))
    again, _ = X.rvs(20000, seed=11, threads=1)
    np.testing.assert_array_equal(t, again)
