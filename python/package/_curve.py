"""bcross.curve: curved boundaries in double precision (the loop in
python/curve.inc, the engine in precise/curve.h)."""

import numpy as np

from . import _bcross
from ._arrays import apply as _apply


def _boundary(value, name):
    """(kind, knot times, knot values, callable) of a boundary argument:
    kind 0 for None, 1 for a (times, values) pair of knots, 2 for a callable."""
    if value is None:
        return 0, None, None, None
    if callable(value):
        return 2, None, None, value
    if isinstance(value, (tuple, list)) and len(value) == 2:
        t, b = (np.asarray(v, dtype=float) for v in value)
        if t.ndim != 1 or t.shape != b.shape:
            raise ValueError(f"{name}'s knot times and values must be 1-D arrays of one length")
        return 1, t, b, None
    raise TypeError(f"{name} must be a callable of t or a (knot times, knot values) pair, not {value!r}")


def curve(T, *, upper=None, lower=None, A=0.0, drift=0.0, scale=1.0, start=0.0, rtol=1e-9, crossing=False,
          return_error=False, out=None, where=True, errors="nan", return_errors=False, threads=None,
          progress=False):
    """The probability that X(t) = start + drift*t + scale*W(t) stays between
    curved boundaries, P{ lower(t) < X(t) < upper(t) for every A <= t <= T },
    with an estimate of its error, in double precision.

    upper, lower  a vectorised callable of t (called on arrays of times, and
              on single floats), or a pair (knot times, knot values) of the
              piecewise-linear boundary through them (times increasing,
              covering [A, T]); None for no bound on that side (at least one).
    rtol      the relative tolerance of P and Q (absolute below 1E-12), in
              [1E-12, 0.1]; where it is not met the element fails with
              Error.CURVE_TOLERANCE (its value would be that reached).
    crossing  True: the crossing probability Q = 1 - P, computed directly.
    return_error  True: (value, estimate of its absolute error).
    T, A, drift, scale, start, rtol may be arrays broadcast against each
    other; out, where, errors, return_errors, threads and progress are as for prob
    (with return_error and return_errors: (value, estimate, error numbers)).

    A piecewise-linear boundary of two segments:

    >>> P = curve(1.0, upper=([0.0, 0.5, 1.0], [1.0, 0.6, 1.2]))
    >>> round(P, 9)
    0.590775099

    A square-root boundary as a function, the crossing probability with its
    estimate:

    >>> import numpy as np
    >>> Q, error = curve(1.0, upper=lambda t: 1 + 0.5 * np.sqrt(t), rtol=1e-6, crossing=True,
    ...                  return_error=True)
    >>> round(Q, 5), error < 1e-6 * Q
    (0.15638, True)

    A boundary that is not valid over the window is an error (Error.CURVE_INPUT):

    >>> curve(2.0, upper=([0.0, 1.0], [1.0, 1.0]), errors="raise")
    Traceback (most recent call last):
      ...
    bcross.ComputationError: 151: a curved boundary needs increasing finite knots covering [0, T] or finite values, a positive finite horizon and scale, and a tolerance in [1E-12, 0.1]
    """
    lower_kind, lower_t, lower_b, lower_f = _boundary(lower, "lower")
    upper_kind, upper_t, upper_b, upper_f = _boundary(upper, "upper")
    if lower_kind == 0 and upper_kind == 0:
        raise TypeError("give at least one of lower and upper")

    def loop(estimate):
        return lambda T, A, drift, scale, start, rtol, out, codes, stop, bar: _bcross.curve(
            T, A, drift, scale, start, rtol, lower_kind, lower_t, lower_b, lower_f, upper_kind, upper_t, upper_b,
            upper_f, crossing, estimate, out, codes, stop, threads, bar)

    args = (T, A, drift, scale, start, rtol)
    value = _apply(loop(False), args, out, where, errors, return_errors, progress)
    if not return_error:
        return value
    # the estimates by a second loop, so that every array type of prob keeps its handling
    estimate = _apply(loop(True), args, None, where, "nan", False)
    if return_errors:
        return value[0], estimate, value[1]
    return value, estimate
