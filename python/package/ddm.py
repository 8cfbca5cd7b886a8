"""The diffusion model of decisions, in double precision.

The evidence starts at w*a between the lower boundary 0 and the upper
boundary a and drifts at v with unit diffusion coefficient; the response is
the boundary it reaches first (1 or "upper" for a, 0 or "lower" for 0), the
response time that passage time plus the non-decision time t0. Between
trials the drift may vary as N(v, sv**2), the start uniformly over
w +- sw/2, the non-decision time uniformly over [t0, t0 + st0].

pdf, logpdf, cdf, sf(t, response, a, v, w, t0=0, sv=0, sw=0, st0=0)
    the defective density of (time, response), its log, F(t) = P{response,
    RT <= t} and S(t) = P{response, t < RT}: F + S is the response's
    probability. Each computed in its own right, to about 1E-13 relative.
grad_logpdf(...)        the gradient of logpdf in a, v, w, t0, sv, sw, st0 (a dict)
grad_cdf(...)           the gradient of cdf likewise
loglik(t, response, a, v, w, ...), grad_loglik(...)
                        a data set's log-likelihood and its gradient
rvs(n, a, v, w, ..., seed=0)  n (times, responses) drawn exactly

The element-wise functions broadcast and take out=, where=, masked arrays,
pandas, dask and xarray, errors= and return_errors= and threads= as
bcross.prob does. Their error number for a model out of range (a not
positive, w outside (0, 1), a negative variability or t0, a response not
0 or 1) is bcross.Error.FIRST_PASSAGE.

>>> from bcross import ddm
>>> round(ddm.pdf(0.7, "upper", a=1.2, v=0.8, w=0.45, t0=0.25), 12)
0.672613873693
>>> ddm.cdf(float("inf"), [1, 0], a=1.0, v=0.0, w=0.3)
array([0.3, 0.7])
"""

import numpy as np

from . import _bcross
from ._arrays import apply as _apply
from ._bcross import ComputationError

__all__ = ["pdf", "logpdf", "cdf", "sf", "grad_logpdf", "grad_cdf", "loglik", "grad_loglik",
           "rvs"]

PARAMETERS = ("a", "v", "w", "t0", "sv", "sw", "st0")
_NAMES = {"upper": 1.0, "lower": 0.0}


def _code(r):
    if isinstance(r, str):
        if r not in _NAMES:
            raise ValueError(f'response must be 1 or "upper", 0 or "lower", not {r!r}')
        return _NAMES[r]
    return r


def _response(response):
    """Responses named "upper"/"lower" as 1/0; numbers (and arrays of them)
    pass through, the loop refusing those other than 0 and 1."""
    if isinstance(response, str):
        return _code(response)
    kind = getattr(getattr(response, "dtype", None), "kind", None)
    if type(response).__module__.partition(".")[0] == "pandas" and kind in ("O", "U", "S"):
        return response.map(_code).astype(float)
    if isinstance(response, (list, tuple)) or kind in ("O", "U", "S"):
        array = np.asarray(response, dtype=object)
        return np.vectorize(_code, otypes=[float])(array) if array.size else array.astype(float)
    return response


def _element(part, t, response, a, v, w, t0, sv, sw, st0, out, where, errors, return_errors,
             threads):
    return _apply(lambda t, r, a, v, w, t0, sv, sw, st0, out, codes, stop, bar: _bcross.ddm(
        part, t, r, a, v, w, t0, sv, sw, st0, out, codes, stop, threads, bar),
        (t, _response(response), a, v, w, t0, sv, sw, st0), out, where, errors, return_errors)


def pdf(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, out=None, where=True,
        errors="nan", return_errors=False, threads=None):
    """The defective density of the response time t with the response
    (1 or "upper", 0 or "lower"): over t and both responses it integrates to 1.

    >>> pdf([0.5, 1.0], ["upper", "lower"], a=1.0, v=1.0, w=0.5)
    array([0.34209349, 0.00831186])
    >>> pdf(0.5, 1, a=-1.0, v=1.0, w=0.5, errors="raise")
    Traceback (most recent call last):
      ...
    bcross.ComputationError: 161: ...
    """
    return _element("pdf", t, response, a, v, w, t0, sv, sw, st0, out, where, errors,
                    return_errors, threads)


def logpdf(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, out=None, where=True,
           errors="nan", return_errors=False, threads=None):
    """The log of pdf, accurate far below where pdf underflows.

    >>> round(logpdf(0.002, "upper", a=2.0, v=0.0, w=0.5), 6)
    -241.597026
    """
    return _element("logpdf", t, response, a, v, w, t0, sv, sw, st0, out, where, errors,
                    return_errors, threads)


def cdf(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, out=None, where=True,
        errors="nan", return_errors=False, threads=None):
    """F(t) = P{response, RT <= t}, defective: its limit is the response's
    probability."""
    return _element("cdf", t, response, a, v, w, t0, sv, sw, st0, out, where, errors,
                    return_errors, threads)


def sf(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, out=None, where=True,
       errors="nan", return_errors=False, threads=None):
    """S(t) = P{response, t < RT}, computed directly (not from cdf).

    >>> float(sf(8.0, "lower", a=1.0, v=0.0, w=0.5))   # doctest: +ELLIPSIS
    4.556393...e-18
    """
    return _element("sf", t, response, a, v, w, t0, sv, sw, st0, out, where, errors,
                    return_errors, threads)


def grad_logpdf(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, errors="nan",
                threads=None):
    """The gradient of logpdf: a dict of the derivatives in a, v, w, t0, sv,
    sw and st0, each broadcast as logpdf. Analytic without sw and st0 (their
    components then the limits at 0: sw's 0, st0's half of t0's); with them
    by differentiating under the integrals (quadratures, as pdf).

    >>> g = grad_logpdf(1.0, "upper", a=1.0, v=0.5, w=0.5)
    >>> round(g["v"], 12)   # d/dv log f = a(1 - w) - v t for the upper boundary
    0.0
    """
    return {p: _element(p, t, response, a, v, w, t0, sv, sw, st0, None, True, errors, False,
                        threads)
            for p in PARAMETERS}


def grad_cdf(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, errors="nan",
             threads=None):
    """The gradient of cdf (of F itself), a dict as grad_logpdf's: F's
    derivatives under the integral F = int_0^(t - t0) pdf (quadratures).

    >>> g = grad_cdf(1.0, "lower", a=1.0, v=0.5, w=0.5)
    >>> round(float(g["t0"] + pdf(1.0, "lower", a=1.0, v=0.5, w=0.5)), 14)
    0.0
    """
    return {p: _element("cdf_" + p, t, response, a, v, w, t0, sv, sw, st0, None, True, errors,
                        False, threads)
            for p in PARAMETERS}


def _data(t, response):
    t = np.ascontiguousarray(np.ravel(np.asarray(t, dtype=float)))
    r = np.ravel(np.asarray(_response(response), dtype=float))
    if r.size == 1 and t.size != 1:
        r = np.full(t.size, r[0])
    return t, np.ascontiguousarray(r)


def _fail(error, text):
    """Raises the failure of a whole call (a sum or a sample)."""
    failure = ComputationError(f"{error}: {text}")
    failure.code, failure.message, failure.index = error, text, None
    raise failure


def _sum(t, response, a, v, w, t0, sv, sw, st0, gradient, threads):
    t, r = _data(t, response)
    value, grad, error, text = _bcross.ddm_loglik(t, r, a, v, w, t0, sv, sw, st0, gradient,
                                                  threads)
    if error:
        _fail(error, text)
    return value, grad


def loglik(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, threads=None):
    """The log-likelihood sum(logpdf(t, response, ...)) of a data set for one
    parameter set (scalars), summed in fixed blocks on threads: the same
    value for any number of threads. A time at or before t0 gives -inf; a NaN
    time or a response not 0/1 raises (ComputationError FIRST_PASSAGE, ValueError).

    >>> t, r = rvs(1000, a=1.0, v=0.5, w=0.5, t0=0.2, seed=1)
    >>> abs(loglik(t, r, 1.0, 0.5, 0.5, 0.2) / np.sum(logpdf(t, r, 1.0, 0.5, 0.5, 0.2)) - 1) < 1E-13
    True
    """
    return _sum(t, response, a, v, w, t0, sv, sw, st0, False, threads)[0]


def grad_loglik(t, response, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, threads=None):
    """The gradient of loglik: a dict of its derivatives in a, v, w, t0, sv,
    sw and st0 (with sw or st0 by quadratures: milliseconds per trial)."""
    return _sum(t, response, a, v, w, t0, sv, sw, st0, True, threads)[1]


def rvs(n, a, v, w, t0=0.0, sv=0.0, sw=0.0, st0=0.0, *, seed=0, threads=None):
    """n trials (times, responses) drawn from the model exactly: each trial's
    drift, start and non-decision time, then the boundary by its exit
    probability, then the time by inverting that boundary's conditional
    distribution function. responses is an int8 array of 1 (upper) and 0
    (lower). The same seed gives the same trials for any number of threads.

    >>> t, r = rvs(3, a=1.0, v=0.5, w=0.5, seed=7)
    >>> t.shape, r.dtype
    ((3,), dtype('int8'))
    """
    if int(n) != n or n < 0:
        raise ValueError(f"n must be a whole number, not {n!r}")
    times, responses, error, text = _bcross.ddm_rvs(int(n), a, v, w, t0, sv, sw, st0, int(seed),
                                                    threads)
    if error:
        _fail(error, text)
    return times, responses
