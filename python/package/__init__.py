"""Boundary-crossing probabilities of the Wiener process and the Brownian bridge.

prob(kind, A, B, C, D=0.0, ...)   the probability of staying below a boundary,
                                  or inside a band, for every t in A < t < B
solve(kind, unknown, P=..., ...)  the parameter at which that probability is P
general(A, B, lower, upper, ...)  a Brownian motion with drift and scale, or a
                                  pinned bridge, between two optional lines
general_solve(unknown, ...)       the parameter at which that probability is P
curve(T, upper=..., lower=...)    between curved boundaries (functions or knots),
                                  with an error estimate
first_passage(lower, upper, ...)  when and through which line the general
                                  problem's motion first leaves: pdf, cdf,
                                  sf, ppf per side and exact draws
ddm                               the diffusion model of decisions

Each works element by element as numpy's ufuncs do: the arguments
broadcast, out= and where= as for a ufunc, a masked array keeps its mask
(masked elements are not computed), a pandas Series or DataFrame gives one
with the same index and columns, a dask array a lazy dask array (one task
per block), an xarray DataArray one with its coordinates; plain ndarrays are
read in place. The loops run in C++ with the GIL released, on the threads of
one pool where the array is long enough to pay; Ctrl-C interrupts a long call
(KeyboardInterrupt) within a tenth of a second or so.

A failed element is NaN (errors="nan"), or raises ComputationError
(errors="raise"), or is NaN with one RuntimeWarning for the call
(errors="warn"); return_errors=True also gives the error numbers, element
by element (0 for success); Error names them, meaning(number) explains one.
A usage error (an unknown kind, P or Q outside [0, 1], no line) is a
ValueError or TypeError. progress=True shows a long call's progress on
standard error (a tqdm bar where tqdm is installed, otherwise a line).

prob and solve run the double-precision engine unless engine="single" asks
for the single-precision one (the dialog program's numbers, bit for bit);
their values are those of the calculator bcross-calc with the same engine
(--full for the single one). The other functions are double-precision only.
"""

import enum as _enum
import warnings as _warnings

try:
    from . import _bcross
except ImportError:
    import importlib.util as _util
    import os as _os

    if _util.find_spec(__name__ + "._bcross") is not None:
        raise  # the extension is there but does not load
    raise ImportError(
        f"bcross: the extension module _bcross is not built (no _bcross*.so in "
        f"{_os.path.dirname(__file__)}). Build it in the source tree with "
        f"`cmake --build build --target bcross_python` (then PYTHONPATH=build/python), "
        f"or install the package with `python3 -m pip install --no-build-isolation .`") from None
from ._arrays import apply as _apply
from ._bcross import ComputationError, __version__, kinds

# The error numbers by name (an int each): ComputationError.code == Error.WIENER_WINDOW.
Error = _enum.IntEnum("Error", _bcross.error_names, module=__name__)
Error.__doc__ = "The error numbers of bcross by name; meaning(number) says what each means."


def meaning(number):
    """What an error number means (that of ComputationError.code)."""
    return _bcross.error_meanings[int(number)]
from ._curve import curve
from . import ddm  # noqa: E402  (the diffusion model of decisions)
from ._passage import FirstPassage, _line, first_passage  # noqa: E402

# The engine of prob and solve unless engine= says otherwise: the one place
# the functions' defaults are read from. "precise" is the double-precision
# engine (full relative accuracy for P and for Q = 1 - P); "single" the
# single-precision one, for whoever needs the numbers of the dialog program
# bcross and of bcross-calc --engine single, bit for bit.
_ENGINE = "precise"
_ENGINES = ("precise", "single")


def _precise(engine, precise, crossing):
    """True for the double-precision engine of engine= (or of the older
    precise=, mapped with a DeprecationWarning); a crossing probability or
    target with the single engine is refused, as the calculator refuses it."""
    if precise is not None:
        mapped = "precise" if precise else "single"
        if engine not in (_ENGINE, mapped):
            raise TypeError(f"precise={precise!r} and engine={engine!r} disagree: give engine= alone")
        _warnings.warn(f'precise= is deprecated: give engine="{mapped}"', DeprecationWarning,
                       stacklevel=3)
        engine = mapped
    if engine not in _ENGINES:
        raise ValueError(f'engine must be "precise" or "single", not {engine!r}')
    if crossing and engine == "single":
        raise ValueError(f'{crossing} needs the double-precision engine (not engine="single")')
    return engine == "precise"

__all__ = ["ComputationError", "Error", "meaning", "kinds", "prob", "solve", "general", "general_solve",
           "curve", "first_passage", "FirstPassage", "ddm", "__version__"]


# Plain Python functions around the C++ loops, so that they pickle by name
# and travel to the worker processes of multiprocessing or dask.
def prob(kind, A, B, C, D=0.0, *, engine=_ENGINE, crossing=False, out=None, where=True,
         errors="nan", return_errors=False, threads=None, progress=False, precise=None):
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
    engine    "precise" (the default): the double-precision engine, every
              digit of P and of 1 - P accurate. "single": the single-precision
              engine of the dialog program, for its numbers bit for bit (the
              inputs rounded to single precision, the result that of
              bcross-calc --engine single --full widened to a float; its tails
              are not accurate). precise=True/False, the older spelling, is
              mapped to engine= with a DeprecationWarning.
    crossing  True: the crossing probability Q = 1 - P instead, computed
              directly (accurate where P rounds to 1); with engine="single"
              a ValueError.
    out       an array of the broadcast shape to write the result into (and
              return), as for a ufunc.
    where     booleans broadcast with the arguments: only where True is an
              element computed; elsewhere out keeps its value (without out:
              NaN).
    errors    "nan": a failed element is NaN. "raise": the first failure (in
              the result's C order) raises ComputationError. "warn": NaN, and
              one RuntimeWarning with the number of failures and the first.
    return_errors  True: (values, error numbers), the numbers an int32
              array of the same shape (0 for success; an int for scalars).
    threads   how many threads may share a large array; None: every core
              available, where the array's measured cost pays for them.
    progress  True: a call that lasts shows its progress on standard error
              (a tqdm bar where tqdm is installed, otherwise a line with the
              elements done, the time taken and the time left); a dask
              array's blocks show nothing (dask's diagnostics do that).

    Returns a float when every input is a scalar, otherwise an array of the
    broadcast shape: an ndarray, or the type of the inputs (a masked array,
    a pandas Series or DataFrame, a dask array, an xarray DataArray). A
    request the engine does not offer raises ComputationError (code
    Error.NOT_AVAILABLE) whatever errors says.

    >>> prob("wiener", 1, 2, 1)
    0.5779799696073724
    >>> prob("wiener", 1, 2, 1, engine="single")   # the dialog program's REAL, widened
    0.5779799818992615
    >>> prob("wiener", 0, 1, 8, crossing=True)     # Q directly, where P rounds to 1
    1.2441921148543568e-15
    >>> prob("wiener", 0, 1, [0.5, 1.0, 2.0])
    array([0.38292492, 0.68268949, 0.95449974])
    >>> prob("wiener", 2, 1, 1, errors="raise")
    Traceback (most recent call last):
      ...
    bcross.ComputationError: 101: the window must satisfy 0 <= A <= B
    >>> prob("wiener", [2, 0], 1, 1, return_errors=True)
    (array([       nan, 0.68268949]), array([101,   0], dtype=int32))
    >>> import warnings; warnings.simplefilter("ignore")
    >>> prob("wiener", [2, 0, 3], 1, 1, errors="warn")
    array([       nan, 0.68268949,        nan])

    out= and where= as for a ufunc, and the types of numpy's neighbours:

    >>> import numpy as np
    >>> P = np.zeros(3)
    >>> prob("wiener", 0, 1, [0.5, 1, 2], out=P, where=[True, False, True]) is P
    True
    >>> P
    array([0.38292492, 0.        , 0.95449974])
    >>> masked = prob("wiener", 0, 1, np.ma.masked_array([0.5, 1, 2], mask=[0, 1, 0]))
    >>> masked.mask, masked.filled(-1)
    (array([False,  True, False]), array([ 0.38292492, -1.        ,  0.95449974]))
    >>> import pandas as pd
    >>> prob("wiener", 0, 1, pd.Series([0.5, 2.0], index=["low", "high"], name="C"))
    low     0.382925
    high    0.954500
    Name: C, dtype: float64
    """
    precise = _precise(engine, precise, "crossing=True" if crossing else "")
    return _apply(lambda A, B, C, D, out, codes, stop, bar: _bcross.prob(
        kind, A, B, C, D, precise, crossing, out, codes, stop, threads, bar),
        (A, B, C, D), out, where, errors, return_errors, progress)


def solve(kind, unknown, *, P=None, Q=None, A=None, B=None, C=None, D=None, engine=_ENGINE,
          out=None, where=True, errors="nan", return_errors=False, threads=None, progress=False,
          precise=None):
    """The parameter `unknown` at which the probability of `kind` (see prob)
    is P.

    unknown   "C", "A" or "B"; for "line" and "line2" also "D" (the
              single-precision engine solves the lines for C and D only).
    P         the probability to reach, in [0, 1] (otherwise a ValueError); or
    Q         the crossing probability 1 - P to reach (not with
              engine="single": a ValueError).
    A, B, C, D  the other parameters, numbers or arrays broadcast with P (or
              Q); D defaults to 0 for the lines and is not read for the other
              kinds. The unknown itself is not given.
    engine, out, where, errors, return_errors, threads, progress  as for prob.

    The double-precision engine brackets the root by stepping outward from
    the parameters given and refines it with TOMS 748; a probability not
    attained for any value fails with Error.WIENER_RANGE (bridge:
    Error.BRIDGE_RANGE). The single-precision engine bisects over fixed
    intervals: C and D in [0, 8], A in [0, B], B in [A, 64] one-sided or
    [A, 128] two-sided (bridge: B in [A, 1]); a probability not attained
    there fails with the same errors.

    >>> solve("wiener", "C", P=0.5, A=0, B=1)
    0.6744897501960817
    >>> solve("wiener", "C", P=[0.5, 0.9], A=0, B=[[1], [4]])
    array([[0.67448975, 1.64485363],
           [1.3489795 , 3.28970725]])

    A dask array stays lazy until computed, one call per block:

    >>> import dask.array as da
    >>> lazy = solve("wiener", "C", P=da.from_array([0.5, 0.9, 0.99], chunks=2), A=0, B=1)
    >>> lazy.compute()
    array([0.67448975, 1.64485363, 2.5758293 ])
    """
    precise = _precise(engine, precise, "" if Q is None else "a crossing target Q")
    return _apply(lambda P, Q, A, B, C, D, out, codes, stop, bar: _bcross.solve(
        kind, unknown, P, Q, A, B, C, D, precise, out, codes, stop, threads, bar),
        (P, Q, A, B, C, D), out, where, errors, return_errors, progress)


def _lines(lower, upper):
    """(c, d, given) of each line; at least one must be given."""
    if lower is None and upper is None:
        raise ValueError("at least one of lower and upper is needed")
    return _line(lower, "lower"), _line(upper, "upper")


def general(A, B, lower=None, upper=None, *, drift=0.0, scale=1.0, start=0.0, end=None, horizon=1.0,
            crossing=False, out=None, where=True, errors="nan", return_errors=False, threads=None,
            progress=False):
    """The probability that X stays between the lines,
    P{ lower(t) < X(t) < upper(t) for every A <= t <= B }, in double precision.

    X is the Brownian motion start + drift*t + scale*W(t) when end is None,
    otherwise the Brownian bridge from start at time 0 to end at time
    horizon, of scale `scale` (drift unused; 0 <= A <= B <= horizon).
    lower, upper  a line c + d*t as a (c, d) pair, or a number c for a
              constant; None for no bound on that side (at least one line:
              neither is a ValueError).
    Every number may be an array; all broadcast against each other as for
    prob, and crossing, out, where, errors, return_errors, threads, progress
    are as for prob.

    The barrier correction of a simulated path: the chance that the path,
    of volatility 0.2, crossed the barrier 0.03 during a step of 0.01
    between the simulated points 0 and 0.01 (exp(-3) in closed form).

    >>> round(general(0, 0.01, upper=0.03, scale=0.2, start=0.0, end=0.01, horizon=0.01, crossing=True), 12)
    0.049787068368
    >>> general(0, 1, lower=-1, upper=1, end=0.0, horizon=1.0)   # Kolmogorov's distribution at 1
    0.7300003283226455
    >>> general(0, 2, lower=(-1, -0.5), upper=(1, 0.5), drift=[0.0, 1.0])
    array([0.47942225, 0.244449  ])

    An xarray DataArray keeps its dimensions and coordinates:

    >>> import xarray as xr
    >>> drift = xr.DataArray([0.0, 1.0], coords={"drift": [0.0, 1.0]})
    >>> general(0, 2, lower=-1, upper=1, drift=drift).sel(drift=1.0).item()
    0.04361754784765604
    """
    (lc, ld, has_lower), (uc, ud, has_upper) = _lines(lower, upper)
    pinned = end is not None
    end = end if pinned else 0.0
    return _apply(lambda A, B, lc, ld, uc, ud, drift, scale, start, end, horizon, out, codes, stop, bar:
                  _bcross.general(A, B, lc, ld, has_lower, uc, ud, has_upper, drift, scale, start, end,
                                  pinned, horizon, crossing, out, codes, stop, threads, bar),
                  (A, B, lc, ld, uc, ud, drift, scale, start, end, horizon), out, where, errors,
                  return_errors, progress)


def general_solve(unknown, *, P=None, Q=None, A=None, B=None, lower=None, upper=None, drift=0.0, scale=1.0,
                  start=0.0, end=None, horizon=1.0, out=None, where=True, errors="nan", return_errors=False,
                  threads=None, progress=False):
    """The parameter `unknown` at which the probability of general() is P (or
    the crossing probability is Q), bracketed automatically.

    unknown   "lower-c", "lower-d", "upper-c", "upper-d" (that line's number
              given as None: upper=(None, 0.2), upper=(1.5, None)), "A" or "B"
              (left out), or "drift" (the motion with one line).
    The other arguments as for general; P or Q (in [0, 1], otherwise a
    ValueError) broadcast with them.

    >>> round(general_solve("upper-c", P=0.5, A=0, B=1, upper=(None, 0.0)), 12)
    0.674489750196
    """
    if (P is None) == (Q is None):
        raise TypeError("give exactly one of P and Q")
    (lc, ld, has_lower), (uc, ud, has_upper) = _lines(lower, upper)
    pinned = end is not None
    end = end if pinned else 0.0
    crossing = P is None
    return _apply(lambda target, A, B, lc, ld, uc, ud, drift, scale, start, end, horizon, out, codes, stop, bar:
                  _bcross.general_solve(unknown, target, crossing, A, B, lc, ld, has_lower, uc, ud, has_upper,
                                        drift, scale, start, end, pinned, horizon, out, codes, stop, threads, bar),
                  (Q if P is None else P, A, B, lc, ld, uc, ud, drift, scale, start, end, horizon), out, where,
                  errors, return_errors, progress)
