#!/usr/bin/python3
"""Exact probabilities that a Brownian motion with drift and scale, or a
Brownian bridge pinned at both ends, stays between two optional lines over a
window (40 digits, mpmath):

    P = P{ c1 + d1*t < X(t) < c2 + d2*t for all A <= t <= B },  Q = 1 - P.

Motion X(t) = x + m*t + s*W(t): the lines for W are ((c - x) + (d - m)*t)/s.
Bridge pinned at x (time 0) and y (time T), scale s: X(t) = x + (y - x)*t/T +
s*(T - t)/sqrt(T)*W(t/(T - t)), so the lines for W have intercept
(c - x)/(s*sqrt(T)) and slope (c + d*T - y)/(s*sqrt(T)) over
[A/(T - A), B/(T - B)]. The reductions are done here in 40 digits from the
double inputs; the probabilities between two lines come from
make_two_lines_cases.py (beside this script). One line: the first passage of
a line in closed form from time 0 and to an infinite horizon, and a line far
below (its crossing below 1E-700) over finite late windows.

check() confirms the bridge's time change independently: over [A, T] by
conditioning on X(A) and the bridge's single-crossing formula, and over the
whole span between two levels by the bridge's own image series.

Writes general_cases.h next to this script. Run: /usr/bin/python3 make_general_cases.py
"""
import math
import multiprocessing
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_two_lines_cases as band  # noqa: E402

DIGITS = band.DIGITS
INF = float("inf")
NONE = None


def below_line(c, d, A, B):
    """(P, Q) of W(t) < c + d*t over [A, B], W(0) = 0."""
    Phi = mp.ncdf
    if A == 0:
        if c <= 0:
            return mp.mpf(0), mp.mpf(1)
        if B == mp.inf:
            if d <= 0:
                return mp.mpf(0), mp.mpf(1)
            return -mp.expm1(-2 * c * d), mp.exp(-2 * c * d)
        sB = mp.sqrt(B)
        u, v = (c + d * B) / sB, (d * B - c) / sB
    elif B == mp.inf:
        if d <= 0:
            return mp.mpf(0), mp.mpf(1)
        a = c + d * A
        sA = mp.sqrt(A)
        u, v = a / sA, (a - 2 * d * A) / sA
    else:
        far = abs(c) + abs(d) * B + 60 * mp.sqrt(B)
        return band.two_lines(c - far, d, c, d, A, B)
    with mp.workdps(3 * DIGITS):
        tilt = mp.exp((v * v - u * u) / 2) * Phi(v)
        return +(Phi(u) - tilt), +(Phi(-u) + tilt)


def reduced(lower, upper, A, B):
    if lower is not None and upper is not None:
        return band.two_lines(lower[0], lower[1], upper[0], upper[1], A, B)
    if upper is not None:
        return below_line(upper[0], upper[1], A, B)
    return below_line(-lower[0], -lower[1], A, B)


def inside(lower, upper, t, x):
    return (lower is None or lower[0] + lower[1] * t < x) and (upper is None or x < upper[0] + upper[1] * t)


def general(case):
    mp.mp.dps = DIGITS
    pinned, m, s, x, y, T, lower, upper, A, B = case
    m, s, x, y, T, A = (mp.mpf(v) for v in (m, s, x, y, T, A))
    B = mp.inf if B == INF else mp.mpf(B)
    lower = None if lower is None else tuple(mp.mpf(v) for v in lower)
    upper = None if upper is None else tuple(mp.mpf(v) for v in upper)
    zero = (mp.mpf(0), mp.mpf(1))
    if A == 0 and not inside(lower, upper, 0, x):
        return zero
    if not pinned:
        f = lambda l: None if l is None else ((l[0] - x) / s, (l[1] - m) / s)
        return reduced(f(lower), f(upper), A, B)
    if B == T and not inside(lower, upper, T, y):
        return zero
    unit = s * mp.sqrt(T)
    f = lambda l: None if l is None else ((l[0] - x) / unit, (l[0] + l[1] * T - y) / unit)
    time = lambda t: mp.inf if t == T else t / (T - t)
    return reduced(f(lower), f(upper), time(A), time(B))


def check():
    mp.mp.dps = DIGITS
    # the bridge over [A, T] below a line: condition on X(A)
    for x, y, s, T, c, d, A in ((0.2, -0.3, 1.5, 2.0, 1.0, 0.25, 0.6), (0, 0, 1, 1, 0.8, -0.3, 0.1)):
        x, y, s, T, c, d, A = (mp.mpf(v) for v in (x, y, s, T, c, d, A))
        mean, var = x + (y - x) * A / T, s * s * A * (T - A) / T
        top, end = c + d * A, c + d * T - y
        dens = lambda z: mp.npdf(z, mean, mp.sqrt(var))
        P = mp.quad(lambda z: dens(z) * -mp.expm1(-2 * (top - z) * end / (s * s * (T - A))), [-mp.inf, mean, top])
        got = general((True, 0, s, x, y, T, None, (c, d), A, T))[0]
        assert abs(P - got) < mp.mpf(10) ** -30, (P, got)
    # the bridge over its whole span between two levels: its own images
    for x, y, s, T, lo, hi in ((0.1, -0.2, 0.7, 1.5, -0.5, 0.6), (0.0, 0.3, 1.0, 1.0, -1.0, 0.5)):
        x, y, s, T, lo, hi = (mp.mpf(v) for v in (x, y, s, T, lo, hi))
        a, b, L, v = x - lo, y - lo, hi - lo, s * s * T
        P = mp.nsum(lambda k: mp.exp(-2 * k * L * (k * L - (b - a)) / v) - mp.exp(-2 * (k * L - a) * (k * L - b) / v),
                    [-mp.inf, mp.inf])
        got = general((True, 0, s, x, y, T, (lo, 0), (hi, 0), 0, T))[0]
        assert abs(P - got) < mp.mpf(10) ** -30, (P, got)


def cases():
    """(pinned, m, s, x, y, T, lower, upper, A, B); lines (c, d) or None."""
    out = []
    # the motion: asymmetric lines, drifts of both signs, scales, starts, late windows
    lines = (((-1.0, 0.0), (1.5, 0.0)), ((-0.5, -0.25), (2.0, 0.5)), ((-2.0, 0.75), (1.0, -0.125)),
             ((-0.25, 0.0), (3.0, 1.0)), (None, (1.0, 0.5)), ((-1.5, 0.25), None), (None, (0.5, -0.25)))
    for lower, upper in lines:
        for m in (0.0, 0.75, -1.25):
            for s, x in ((1.0, 0.0), (0.5, 0.25), (2.5, -0.125)):
                for A, B in ((0.0, 1.0), (0.0, 4.0), (0.5, 2.0), (2.0, 2.5), (1.0, INF)):
                    out.append((False, m, s, x, 0.0, 1.0, lower, upper, A, B))
    # far tails of the motion: a narrow band, a strong drift against a line, a start by a line
    out += [(False, 0.0, 1.0, 0.0, 0.0, 1.0, (-0.125, 0.0), (0.0625, 0.0), 0.0, 4.0),
            (False, -8.0, 1.0, 0.0, 0.0, 1.0, None, (1.0, 0.0), 0.0, 4.0),
            (False, 6.0, 0.5, 0.0, 0.0, 1.0, None, (1.0, 0.0), 0.0, 9.0),
            (False, 0.0, 1.0, 0.99951171875, 0.0, 1.0, (-1.0, 0.0), (1.0, 0.0), 0.0, 2.0),
            (False, 0.0, 1.0, 0.0, 0.0, 1.0, (-1e-3, 0.0), None, 0.0, 1.0),
            (False, 0.5, 1.0, 0.0, 0.0, 1.0, (-30.0, 0.0), (40.0, 1.0), 0.0, 16.0),
            (False, 0.0, 2.0, 1.0, 0.0, 1.0, (-9.0, -1.0), (9.0, 1.0), 3.0, 6.0)]
    # the bridge: windows touching 0, T, both, and inside; constant and sloped lines
    blines = (((-1.0, 0.0), (1.0, 0.0)), ((-0.5, 0.0), (1.25, 0.0)), ((-0.75, 0.5), (1.0, -0.25)),
              (None, (1.0, 0.0)), ((-0.5, 0.0), None), (None, (0.5, 1.0)), ((-2.0, -1.0), (0.25, 0.5)))
    for lower, upper in blines:
        for s, x, y, T in ((1.0, 0.0, 0.0, 1.0), (0.5, 0.125, -0.25, 2.0), (2.0, -0.25, 0.5, 0.5)):
            for a, b in ((0.0, 1.0), (0.0, 0.5), (0.25, 1.0), (0.25, 0.75)):
                out.append((True, 0.0, s, x, y, T, lower, upper, a * T, b * T))
    # the Monte Carlo barrier case: a short step between two simulated points
    for s, x, y, lo, hi, dt in ((0.2, 0.0, 0.01, -0.1, 0.15, 0.01), (0.3, 0.05, 0.08, -0.5, 0.1, 1 / 252),
                                (1.0, 0.0, 0.0, -3.0, 3.0, 1.0), (1.0, 0.9, -0.9, -1.0, 1.0, 1.0),
                                (1.0, 0.0, 0.0, -0.25, 0.25, 1.0), (1.0, 0.0, 0.0, -0.0625, 0.125, 1.0),
                                (0.25, 0.0, 0.0, -0.125, 0.125, 2.0), (1.0, -0.99, 0.99, -1.0, 1.0, 0.5)):
        out.append((True, 0.0, s, x, y, dt, (lo, 0.0), (hi, 0.0), 0.0, dt))
        out.append((True, 0.0, s, x, y, dt, None, (hi, 0.0), 0.0, dt))
        out.append((True, 0.0, s, x, y, dt, (lo, 0.0), None, 0.0, dt))
    # bridge far tails: barriers far away (tiny Q), or hugging the path (tiny P)
    out += [(True, 0.0, 1.0, 0.0, 0.0, 1.0, (-6.0, 0.0), (7.0, 0.0), 0.0, 1.0),
            (True, 0.0, 1.0, 0.0, 0.0, 1.0, (-6.0, 0.0), (7.0, 0.0), 0.25, 0.75),
            (True, 0.0, 1.0, 0.0, 0.0, 1.0, (-0.0625, 0.0), (0.0625, 0.0), 0.0, 1.0),
            (True, 0.0, 1.0, 0.0, 0.0, 1.0, None, (20.0, 0.0), 0.0, 1.0)]
    return out


def number(v):
    v = float(v)
    return repr(v) if v != INF else "kInf"


def line(l):
    return "kNoLine" if l is None else "StraightLine{" + number(l[0]) + ", " + number(l[1]) + "}"


def main():
    check()
    todo = cases()
    with multiprocessing.Pool(int(os.environ.get("JOBS", "8"))) as pool:
        values = pool.map(general, todo, chunksize=1)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "general_cases.h"), "w") as h:
        h.write("// Generated by make_general_cases.py: exact probabilities that a Brownian\n"
                "// motion or bridge stays between two optional lines (40 digits, mpmath).\n"
                "#pragma once\n\n#include <limits>\n#include <optional>\n\n#include \"precise/general.h\"\n\n"
                "namespace bcross::general_reference {\n\n"
                "inline constexpr double kInf = std::numeric_limits<double>::infinity();\n"
                "inline const std::optional<StraightLine> kNoLine;\n\n"
                "struct Case {\n  bool pinned;\n  double drift, scale, start, end, horizon;\n"
                "  std::optional<StraightLine> lower, upper;\n  double A, B;\n  double P, Q;\n};\n\n"
                "inline const Case kCases[] = {\n")
        for (pinned, m, s, x, y, T, lower, upper, A, B), (P, Q) in zip(todo, values):
            h.write("    {" + ("true" if pinned else "false") + ", " + ", ".join(number(v) for v in (m, s, x, y, T))
                    + ", " + line(lower) + ", " + line(upper) + ", " + number(A) + ", " + number(B) + ", "
                    + number(P) + ", " + number(Q) + "},\n")
        h.write("};\n\n}  // namespace bcross::general_reference\n")


if __name__ == "__main__":
    main()
