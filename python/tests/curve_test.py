"""bcross.curve against the exact tables of precise/reference/curve_cases.h
(mpmath, make_curve_cases.py beside them): the value and the estimate of its
error on every row, through knots and through vectorised Python callables;
broadcasting, threads, and the errors of the module."""

import re
import warnings
from pathlib import Path

import numpy as np
import pytest

import bcross

TABLES = (Path(__file__).resolve().parents[2] / "precise" / "reference" / "curve_cases.h").read_text()


def _rows(name):
    """The rows of one table of curve_cases.h as lists of numbers (braces flattened)."""
    body = re.search(name + r"\[\] = \{\n(.*?)\n\};", TABLES, re.S).group(1)
    return [[float(x) for x in re.findall(r"[-+0-9.eE]+", line)] for line in body.splitlines()]


def _knot_cases(name):
    for row in _rows(name):
        n = int(row[0])
        yield row[1:1 + n], row[5:5 + n], row[9], row[10]


KNOTS = [pytest.param(t, b, P, Q, id=f"{name}-{i}")
         for name in ("kTwoSegmentCases", "kThreeSegmentCases")
         for i, (t, b, P, Q) in enumerate(_knot_cases(name))]


@pytest.mark.parametrize("t, b, P, Q", KNOTS)
def test_knots_meet_the_table_within_their_estimates(t, b, P, Q):
    for crossing, exact in ((False, P), (True, Q)):
        value, error = bcross.curve(t[-1], upper=(t, b), crossing=crossing, return_error=True)
        assert abs(value - exact) <= error <= 1e-9 * exact


def _psi(w, theta):
    """The image boundary: the root in x of sum w_i exp((x theta_i - theta_i^2/2)/t) = 1,
    vectorised over t by bisection (min theta_i / 2 at t = 0)."""
    w, theta = np.asarray(w), np.asarray(theta)

    def psi(t):
        t = np.asarray(t, dtype=float)
        s = np.maximum(t, 1e-300)[..., None]
        lo, hi = np.full(t.shape, -1e3), np.full(t.shape, 1e3)
        for _ in range(120):
            mid = 0.5 * (lo + hi)
            e = np.log(w) + (mid[..., None] * theta - 0.5 * theta ** 2) / s
            top = e.max(axis=-1)
            above = top + np.log(np.exp(e - top[..., None]).sum(axis=-1)) > 0
            lo, hi = np.where(above, lo, mid), np.where(above, mid, hi)
        return np.where(t > 0, 0.5 * (lo + hi), 0.5 * theta.min())

    return psi


IMAGES = [pytest.param(row, id=f"{int(row[0])}images-T{row[7]}") for row in _rows("kImageCases")
          if row[7] <= 1.0]


@pytest.mark.parametrize("row", IMAGES)
def test_image_boundaries_as_callables_meet_the_table(row):
    n = int(row[0])
    psi = _psi(row[1:1 + n], row[4:4 + n])
    T, P, Q = row[7:10]
    value, error = bcross.curve(T, upper=psi, rtol=1e-6, return_error=True)
    assert abs(value - P) <= error <= 1e-6 * P
    value, error = bcross.curve(T, upper=psi, rtol=1e-6, crossing=True, return_error=True)
    assert abs(value - Q) <= error <= 1e-6 * Q


def test_a_function_is_called_on_one_array_of_the_engines_times():
    calls = []

    def upper(t):
        calls.append(np.shape(t))
        return 1.0 + 0.3 * np.asarray(t)

    # a line as a function: every value from the table of one call
    P = bcross.curve(2.0, upper=upper, rtol=1e-8)
    assert len(calls[0]) == 1 and calls == calls[:1]
    assert P == pytest.approx(bcross.general(0, 2, upper=(1.0, 0.3), crossing=False), rel=1e-9)


def test_arrays_broadcast_and_threads_agree():
    knots = ([0.0, 0.5, 1.0, 4.0], [1.0, 0.6, 1.2, 1.5])
    T = np.array([[0.5], [1.0], [3.0]])
    drift = np.array([0.0, -0.5])
    many = bcross.curve(T, upper=knots, drift=drift, threads=4)
    assert many.shape == (3, 2)
    for i in range(3):
        for j in range(2):
            assert many[i, j] == bcross.curve(T[i, 0], upper=knots, drift=drift[j])
    # a callable over several windows: its values are asked from the threads, under the GIL
    band = dict(upper=lambda t: 1.0 + 0.5 * np.sqrt(t), lower=lambda t: -1.0 - 0.2 * t, rtol=1e-6)
    Ts = np.linspace(0.25, 1.0, 8)
    assert np.array_equal(bcross.curve(Ts, threads=4, **band), bcross.curve(Ts, threads=1, **band))


def test_the_window_and_the_motion():
    # a lower and an upper line as knots over [A, T] against the engine of general()
    lower, upper = ([0.0, 3.0], [-1.0, -0.4]), ([0.0, 3.0], [1.0, 1.6])
    P = bcross.curve(3.0, lower=lower, upper=upper, A=0.5, drift=0.1, scale=0.8, start=0.2)
    exact = bcross.general(0.5, 3.0, lower=(-1.0, 0.2), upper=(1.0, 0.2), drift=0.1, scale=0.8, start=0.2)
    assert P == pytest.approx(exact, rel=1e-11)


BAD = [
    (dict(upper=([0.0, 1.0], [1.0, 1.0])), 2.0, 151),           # knots short of T
    (dict(upper=([0.0, 1.0, 0.5], [1.0, 1.0, 1.0])), 1.0, 151),  # times not increasing
    (dict(upper=lambda t: 1.0 + 0 * t, rtol=1e-13), 1.0, 151),   # tolerance out of range
    (dict(upper=lambda t: np.where(np.asarray(t) < 1, 1.0, np.inf)), 1.0, 151),  # not finite at T
    (dict(upper=([0.0, 0.5, 0.5 + 1e-9, 1.0], [1.0, 1.0, 1.0, 1.0])), 1.0, 152),  # a step too short
]


@pytest.mark.parametrize("arguments, T, code", BAD)
def test_errors_as_the_rest_of_the_module(arguments, T, code):
    assert np.isnan(bcross.curve(T, **arguments))
    with pytest.raises(bcross.ComputationError) as failure:
        bcross.curve(T, errors="raise", **arguments)
    assert failure.value.code == code
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        values, codes = bcross.curve([T, T], errors="warn", return_errors=True, **arguments)
    assert len(seen) == 1 and np.isnan(values).all() and list(codes) == [code, code]
    value, error = bcross.curve(T, return_error=True, **arguments)
    assert np.isnan(value) and np.isnan(error)


def test_an_exception_of_the_boundary_is_raised():
    def upper(t):
        if np.ndim(t) == 0:
            raise ZeroDivisionError("scalar")
        return 1.0 + 0 * np.asarray(t)

    # more windows than one table holds: their values are asked singly
    with pytest.raises(ZeroDivisionError):
        bcross.curve(np.linspace(1.0, 2.0, 1025), upper=upper)
    with pytest.raises(ValueError, match="array of its shape"):
        bcross.curve(1.0, upper=lambda t: 1.0)


@pytest.mark.parametrize("arguments, failure", [
    (dict(), TypeError),
    (dict(upper=1.0), TypeError),
    (dict(upper=([0.0, 1.0], [1.0])), ValueError),
    (dict(upper=([0.0, 1.0], [1.0, 1.0]), errors="loud"), ValueError),
])
def test_arguments_refused(arguments, failure):
    with pytest.raises(failure):
        bcross.curve(1.0, **arguments)
