"""Boundary-crossing probabilities of the Wiener process and the Brownian bridge.

prob(kind, A, B, C, D=0.0, ...)   the probability of staying below a boundary,
                                  or inside a band, for every t in A < t < B
solve(kind, unknown, P=..., ...)  the parameter at which that probability is P
general(A, B, lower, upper, ...)  a Brownian motion with drift and scale, or a
                                  pinned bridge, between two optional lines
general_solve(unknown, ...)       the parameter at which that probability is P

Both broadcast numbers and numpy arrays as numpy's ufuncs do, run in C++ with
the GIL released and share large arrays among threads; Ctrl-C interrupts a
long call (KeyboardInterrupt). A failed element is NaN, or raises
ComputationError with errors="raise". The values are exactly those of the
calculator bcross-calc (--full).
"""

from . import _bcross
from ._bcross import ComputationError, __version__, kinds

__all__ = ["ComputationError", "kinds", "prob", "solve", "general", "general_solve", "__version__"]


# Plain Python functions around the C++ loops, so that they pickle by name
# and travel to the worker processes of multiprocessing or dask.
def prob(kind, A, B, C, D=0.0, *, precise=False, crossing=False, errors="nan", threads=None):
    """The probability that the process stays below the boundary, or inside
    the band, for every t in the window A < t < B.

    kind      "wiener"   P{ W(t) < C }             W: the standard Wiener process
              "wiener2"  P{ -C < W(t) < C }
              "line"     P{ W(t) < C + D*t }
              "line2"    P{ -(C + D*t) < W(t) < C + D*t }
              "bridge"   P{ B(t) < C }             B: the Brownian bridge on [0, 1],
              "bridge2"  P{ -C < B(t) < C }           0 <= A <= B <= 1
    A, B, C, D  numbers or arrays, broadcast against each other as numpy's
              ufuncs broadcast their arguments; D is read by the lines only.
    precise   False: the single-precision engine; the inputs are rounded to
              single precision and the result is that of bcross-calc --full,
              widened to a float. True: the double-precision engine.
    crossing  True: the crossing probability 1 - P instead (computed directly
              by the double-precision engine; 1 - P of the single-precision
              result).
    errors    "nan": a failed element is NaN. "raise": the first failure (in
              the result's C order) raises ComputationError.
    threads   how many threads share a large array; None: every core available.

    Returns a float when every input is a scalar, otherwise an ndarray of the
    broadcast shape. A request the engine does not offer raises
    ComputationError (code 141) whatever errors says.

    >>> prob("wiener", 1, 2, 1)
    0.5779799818992615
    >>> prob("wiener", 0, 1, [0.5, 1.0, 2.0])
    array([0.38292491, 0.68268955, 0.95449984])
    >>> prob("wiener", 2, 1, 1, errors="raise")
    Traceback (most recent call last):
      ...
    bcross.ComputationError: 101: the window must satisfy 0 <= A <= B
    """
    return _bcross.prob(kind, A, B, C, D, precise=precise, crossing=crossing, errors=errors,
                        threads=threads)


def solve(kind, unknown, *, P=None, Q=None, A=None, B=None, C=None, D=None, precise=False,
          errors="nan", threads=None):
    """The parameter `unknown` at which the probability of `kind` (see prob)
    is P, found by bisection.

    unknown   "C", "A" or "B"; for "line" and "line2" also "D" (the
              single-precision engine solves the lines for C and D only).
    P         the probability to reach; or
    Q         the crossing probability 1 - P to reach (double-precision engine).
    A, B, C, D  the other parameters, numbers or arrays broadcast with P (or
              Q); D defaults to 0 for the lines and is not read for the other
              kinds. The unknown itself is not given.
    precise, errors, threads  as for prob.

    Search intervals of the single-precision engine: C and D in [0, 8], A in
    [0, B], B in [A, 64] one-sided or [A, 128] two-sided (bridge: B in
    [A, 1]); a probability not attained there fails with error 131 (bridge
    132).

    >>> solve("wiener", "C", P=0.5, A=0, B=1)
    0.6744899749755859
    >>> solve("wiener", "C", P=[0.5, 0.9], A=0, B=[[1], [4]])
    array([[0.67448997, 1.64485168],
           [1.34897995, 3.28970337]])
    """
    return _bcross.solve(kind, unknown, P=P, Q=Q, A=A, B=B, C=C, D=D, precise=precise,
                         errors=errors, threads=threads)


def _line(value, name):
    """(c, d, given) of a line given as None, a number c, or a pair (c, d)."""
    if value is None:
        return 0.0, 0.0, False
    if isinstance(value, (tuple, list)):
        if len(value) != 2:
            raise ValueError(f"{name} must be a number or a (c, d) pair, not {value!r}")
        return value[0], value[1], True
    return value, 0.0, True


def general(A, B, lower=None, upper=None, *, drift=0.0, scale=1.0, start=0.0, end=None, horizon=1.0,
            crossing=False, errors="nan", threads=None):
    """The probability that X stays between the lines,
    P{ lower(t) < X(t) < upper(t) for every A <= t <= B }, in double precision.

    X is the Brownian motion start + drift*t + scale*W(t) when end is None,
    otherwise the Brownian bridge from start at time 0 to end at time
    horizon, of scale `scale` (drift unused; 0 <= A <= B <= horizon).
    lower, upper  a line c + d*t as a (c, d) pair, or a number c for a
              constant; None for no bound on that side (at least one line).
    Every number may be an array; all broadcast against each other as for
    prob, and crossing, errors, threads are as for prob.

    The barrier correction of a simulated path: the chance that the path,
    of volatility 0.2, crossed the barrier 0.03 during a step of 0.01
    between the simulated points 0 and 0.01 (exp(-3) in closed form).

    >>> round(general(0, 0.01, upper=0.03, scale=0.2, start=0.0, end=0.01, horizon=0.01, crossing=True), 12)
    0.049787068368
    >>> general(0, 1, lower=-1, upper=1, end=0.0, horizon=1.0)   # Kolmogorov's distribution at 1
    0.7300003283226455
    >>> general(0, 2, lower=(-1, -0.5), upper=(1, 0.5), drift=[0.0, 1.0])
    array([0.47942225, 0.244449  ])
    """
    lc, ld, has_lower = _line(lower, "lower")
    uc, ud, has_upper = _line(upper, "upper")
    pinned = end is not None
    return _bcross.general(A, B, lc, ld, has_lower, uc, ud, has_upper, drift, scale, start,
                           end if pinned else 0.0, pinned, horizon, crossing, errors, threads)


def general_solve(unknown, *, P=None, Q=None, A=None, B=None, lower=None, upper=None, drift=0.0, scale=1.0,
                  start=0.0, end=None, horizon=1.0, errors="nan", threads=None):
    """The parameter `unknown` at which the probability of general() is P (or
    the crossing probability is Q), bracketed automatically.

    unknown   "lower-c", "lower-d", "upper-c", "upper-d" (that line's number
              given as None: upper=(None, 0.2), upper=(1.5, None)), "A" or "B"
              (left out), or "drift" (the motion with one line).
    The other arguments as for general; P or Q broadcast with them.

    >>> round(general_solve("upper-c", P=0.5, A=0, B=1, upper=(None, 0.0)), 12)
    0.674489750196
    """
    if (P is None) == (Q is None):
        raise TypeError("give exactly one of P and Q")
    lc, ld, has_lower = _line(lower, "lower")
    uc, ud, has_upper = _line(upper, "upper")
    pinned = end is not None
    return _bcross.general_solve(unknown, Q if P is None else P, P is None, A, B, lc, ld, has_lower, uc, ud,
                                 has_upper, drift, scale, start, end if pinned else 0.0, pinned, horizon,
                                 errors, threads)
