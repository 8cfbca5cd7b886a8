"""The first passage of the general problem's motion as a distribution
object in the manner of scipy.stats' frozen distributions (bcross.first_passage)."""

import numpy as np

from . import _bcross
from ._arrays import apply as _apply
from .ddm import _fail, _response

__all__ = ["first_passage", "FirstPassage"]


def _line(value, name):
    """(c, d, given) of a line given as None, a number c, or a pair (c, d)."""
    if value is None:
        return 0.0, 0.0, False
    if isinstance(value, (tuple, list)):
        if len(value) != 2:
            raise ValueError(f"{name} must be a number or a (c, d) pair, not {value!r}")
        return value[0], value[1], True
    return value, 0.0, True


class FirstPassage:
    """The time tau at which X(t) = start + drift*t + scale*W(t) first leaves
    lower(t) < X(t) < upper(t), and the side it leaves by ("lower" or 0,
    "upper" or 1). Its distribution is defective per side: cdf(t, side) =
    P{tau <= t, by side} rises to total(side), the probability of leaving by
    that side; total("lower") + total("upper") is 1 unless the motion may
    never leave (one line with the drift away from it, diverging lines).

    Every method broadcasts its arguments with the distribution's own
    numbers, and takes out=, where=, errors=, return_errors= and threads= as
    bcross.prob does; a problem out of range (the start not strictly between
    the lines, scale not positive) fails element by element with the first
    passage's error number, as bcross.ddm's functions do.

    >>> import bcross
    >>> X = bcross.first_passage(lower=-1.0, upper=(1.5, -0.25), drift=0.2)
    >>> round(float(X.cdf(2.0, "upper") + X.cdf(2.0, "lower")), 12)  # crossing by time 2
    0.850405259894
    >>> round(float(1 - bcross.general(0, 2, lower=-1.0, upper=(1.5, -0.25), drift=0.2)), 12)
    0.850405259894
    >>> t = X.ppf(0.5 * X.total("lower"), "lower")    # the conditional median
    >>> round(float(X.cdf(t, "lower") / X.total("lower")), 12)
    0.5
    """

    def __init__(self, lower=None, upper=None, drift=0.0, scale=1.0, start=0.0):
        self.lower, self.upper = lower, upper
        self.drift, self.scale, self.start = drift, scale, start
        self._lines = (*_line(lower, "lower"), *_line(upper, "upper"))
        if not (self._lines[2] or self._lines[5]):
            raise ValueError("give at least one of lower and upper")

    def __repr__(self):
        return (f"first_passage(lower={self.lower!r}, upper={self.upper!r}, drift={self.drift!r}, "
                f"scale={self.scale!r}, start={self.start!r})")

    def _element(self, part, x, side, out, where, errors, return_errors, threads):
        lc, ld, has_lower, uc, ud, has_upper = self._lines
        return _apply(
            lambda x, s, lc, ld, uc, ud, drift, scale, start, out, codes, stop, bar:
            _bcross.passage(part, x, s, lc, ld, has_lower, uc, ud, has_upper, drift, scale, start,
                            out, codes, stop, threads, bar),
            (x, _response(side), lc, ld, uc, ud, self.drift, self.scale, self.start), out, where,
            errors, return_errors)

    def pdf(self, t, side, *, out=None, where=True, errors="nan", return_errors=False,
            threads=None):
        """The defective density of tau through `side` at t (to about 1E-13 relative).

        >>> X = first_passage(lower=0.0, upper=1.0, start=0.5)
        >>> X.pdf([0.1, 1.0], "upper")
        array([1.80697778, 0.02259397])
        """
        return self._element("pdf", t, side, out, where, errors, return_errors, threads)

    def logpdf(self, t, side, *, out=None, where=True, errors="nan", return_errors=False,
               threads=None):
        """The log of pdf, accurate far below where pdf underflows.

        >>> round(first_passage(lower=0.0, upper=1.0, start=0.5).logpdf(1E-4, 0), 6)
        -1237.796575
        """
        return self._element("logpdf", t, side, out, where, errors, return_errors, threads)

    def cdf(self, t, side, *, out=None, where=True, errors="nan", return_errors=False,
            threads=None):
        """F(t) = P{tau <= t, through side}."""
        return self._element("cdf", t, side, out, where, errors, return_errors, threads)

    def sf(self, t, side, *, out=None, where=True, errors="nan", return_errors=False,
           threads=None):
        """S(t) = P{t < tau < infinity, through side}, computed directly (not
        total - cdf): cdf + sf = total."""
        return self._element("sf", t, side, out, where, errors, return_errors, threads)

    def logsf(self, t, side, *, out=None, where=True, errors="nan", return_errors=False,
              threads=None):
        """The log of sf (-inf where sf underflows)."""
        return self._element("logsf", t, side, out, where, errors, return_errors, threads)

    def ppf(self, q, side, *, out=None, where=True, errors="nan", return_errors=False,
            threads=None):
        """The time at which cdf(t, side) reaches q, 0 <= q <= total(side)
        (total: +inf); a q outside fails as a problem out of range. The inverse of the defective
        cdf, so the conditional quantile of level p is ppf(p * total(side)).
        Between sloped lines each step of the root finder costs quadratures."""
        return self._element("ppf", q, side, out, where, errors, return_errors, threads)

    def total(self, side, **options):
        """P{tau < infinity, through side}: the probability of leaving by side."""
        return self.cdf(np.inf, side, **options)

    def rvs(self, size=1, *, seed=0, threads=None):
        """size passages drawn exactly (the method is in <bcross/bcross.h>'s
        sample of the general problem), as (times, sides): sides an int8
        array of 0 (lower) and 1 (upper), -1 with the time inf where the
        motion never leaves. The distribution's numbers must be scalars; the
        same seed gives the same draws for any number of threads.

        >>> t, s = first_passage(upper=1.0, drift=-0.5).rvs(4, seed=3)
        >>> s.tolist(), bool(np.isinf(t[s == -1]).all())
        ([-1, 1, -1, -1], True)
        """
        if int(size) != size or size < 0:
            raise ValueError(f"size must be a whole number, not {size!r}")
        lc, ld, has_lower, uc, ud, has_upper = self._lines
        numbers = (lc, ld, uc, ud, self.drift, self.scale, self.start)
        if any(np.ndim(x) for x in numbers):
            raise ValueError("rvs needs scalar lines, drift, scale and start")
        lower = (float(lc), float(ld)) if has_lower else None
        upper = (float(uc), float(ud)) if has_upper else None
        times, sides, error, text = _bcross.passage_rvs(
            int(size), lower, upper, float(self.drift), float(self.scale), float(self.start),
            int(seed), threads)
        if error:
            _fail(error, text)
        return times, sides


def first_passage(lower=None, upper=None, *, drift=0.0, scale=1.0, start=0.0):
    """The first passage of start + drift*t + scale*W(t) out of the band
    between the lines lower and upper (each a number c, a pair (c, d) for
    c + d*t, or None for no line on that side): a FirstPassage (which see)
    with pdf, logpdf, cdf, sf, logsf and ppf per side, total and rvs."""
    return FirstPassage(lower, upper, drift, scale, start)
