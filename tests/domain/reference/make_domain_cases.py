#!/usr/bin/env python3
"""Exact probabilities at the edges of the domain of the six entry routines.

    wiener   P{W(t) < C, A <= t <= B}            wiener2  P{|W(t)| < C, ...}
    line     P{W(t) < C + D*t, ...}              line2    P{|W(t)| < C + D*t, ...}
    bridge   P{B(t) < C, ...}, B(0) = B(1) = 0    bridge2  P{|B(t)| < C, ...}

W(0) = 0, so an event is impossible (probability exactly 0) where the start,
or a pinned end of the bridge, lies on or beyond the boundary: one-sided with
C <= 0 over a window from time 0 (the bridge: a window reaching 0 or 1);
two-sided with a half-width <= 0 at A or at B (`impossible`). The tables mark
those rows; the others get their exact value, however small.

The values come from the mpmath references beside the routines
(linear/reference: the line in closed form and by quadrature over W(A), the
band in the frame where it is constant; bridge/reference: the Kolmogorov
distribution); the bridge maps onto the Wiener process by
B(t) = (1 - t) W(t/(1 - t)), a window [A, 1] being [0, 1 - A] reversed in
time, with the exact A (not the rounded 1 - A).

Writes domain_cases.h next to this script. Run: python3 make_domain_cases.py
"""
import multiprocessing
import os
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(TOP, "linear", "reference"))
sys.path.insert(0, os.path.join(TOP, "bridge", "reference"))
import make_band_cases as band  # noqa: E402
import make_cases as line  # noqa: E402
import make_bridge_cases as bridge  # noqa: E402

real = band.real
Phi = mp.ncdf
FAMILIES = ("wiener", "wiener2", "line", "line2", "bridge", "bridge2")


def impossible(family, A, B, C, D):
    if family in ("wiener", "line"):
        return A == 0 and C <= 0
    if family in ("wiener2", "line2"):
        return C + D * A <= 0 or C + D * B <= 0
    if family == "bridge":
        return (A == 0 or B == 1) and C <= 0
    return C <= 0


def one_sided_line(A, B, C, D):
    if A == B:
        return Phi((C + D * B) / mp.sqrt(B)) if B > 0 else mp.mpf(C > 0)
    if A == 0:
        return line.line0(B, C, D) if C > 0 else mp.mpf(0)
    return line.line_late(A, B, C, D)


def two_sided_line(A, B, C, D):
    if not (C + D * A > 0 and C + D * B > 0):
        return mp.mpf(0)
    if A == B:
        return 2 * Phi((C + D * B) / mp.sqrt(B)) - 1 if B > 0 else mp.mpf(1)
    if A == 0:
        return band.gwps0b(B, C, D)
    return band.gwpsab(A, B, C, D)


def one_sided_bridge(A, B, C):
    if (A == 0 or B == 1) and C <= 0:
        return mp.mpf(0)
    if A == B:
        return Phi(C / mp.sqrt(B * (1 - B))) if 0 < B < 1 else mp.mpf(1)
    if A == 0 and B == 1:
        return 1 - mp.exp(-2 * C * C)
    if A == 0 or B == 1:  # [0, T] with T = B, or 1 - A by time reversal
        T = B if A == 0 else 1 - A
        return line.line0(T / (1 - T), C, C)
    return line.line_late(A / (1 - A), B / (1 - B), C, C)


def two_sided_bridge(A, B, C):
    if C <= 0:
        return mp.mpf(0)
    if A == B:
        return 2 * Phi(C / mp.sqrt(B * (1 - B))) - 1 if 0 < B < 1 else mp.mpf(1)
    if A == 0 and B == 1:
        return bridge.kolmogorov(C)
    if A == 0 or B == 1:
        T = B if A == 0 else 1 - A
        if T / (1 - T) > 1e6:
            # What [0, T] adds to [0, 1] is the bridge leaving (-C, C) after T,
            # below 2*exp(-C^2/(2*(1 - T))) (the bridge near 1 is a motion from
            # 0): under 1E-200 on the rows of the tables, where the quadrature
            # of the band's frame would meet a density of width 1E-4.
            assert C * C / (2 * (1 - T)) > 500
            return bridge.kolmogorov(C)
        return band.gwps0b(T / (1 - T), C, C)
    return band.gwpsab(A / (1 - A), B / (1 - B), C, C)


def exact(case):
    mp.mp.dps = band.DIGITS
    family, a = case
    A, B, C, D = (mp.mpf(v) for v in a)
    if impossible(family, A, B, C, D):
        return None
    if family == "wiener":
        return one_sided_line(A, B, C, 0)
    if family == "wiener2":
        return two_sided_line(A, B, C, 0)
    if family == "line":
        return one_sided_line(A, B, C, D)
    if family == "line2":
        return two_sided_line(A, B, C, D)
    if family == "bridge":
        return one_sided_bridge(A, B, C)
    return two_sided_bridge(A, B, C)


def impossible_cases():
    """Both sides of every switch: levels and half-widths from below 0 to just
    above it, windows from time 0, later windows, single times; the lines
    closing exactly at A or at B, and just open there."""
    out = []
    levels = [-1.0, -1e-3, -0.0, 0.0, 1e-3, 0.5]
    for A, B in [(0, 0), (0, 1), (0, 4), (0.5, 1), (1, 3), (2, 2)]:
        for C in levels:
            for family in ("wiener", "wiener2"):
                out.append((family, (A, B, C, 0.0)))
    lines = [(1, -0.5), (1, -0.49), (-0.25, 0.5), (-0.25, 0.52), (-1, 0.5), (0.5, 1)]
    for A, B in [(0, 0), (0, 2), (0.5, 2), (2, 2)]:
        for C, D in lines:
            for family in ("line", "line2"):
                out.append((family, (A, B, C, D)))
    # closing inside long windows and from far below: the bands that flooded
    # the error stream
    for A, B, C, D in [(0, 2.5, 1, -0.5), (2, 5, 0.5, -8), (2.5, 3, 1, -0.5), (0.5, 16, 1, -1),
                       (0.5, 16, 8, -0.5), (0.5, 16, 8.1, -0.5)]:
        out.append(("line2", (A, B, C, D)))
    for A, B in [(0, 0), (1, 1), (0.5, 0.5), (0, 1), (0, 0.5), (0.2, 1), (0.2, 0.6)]:
        for C in [-0.5, -0.0, 0.0, 1e-3, 0.5]:
            for family in ("bridge", "bridge2"):
                out.append((family, (A, B, C, 0.0)))
    return [(f, tuple(real(v) for v in a)) for f, a in out]


def clamp_cases():
    """Requests whose plain results lay outside [0, 1] (by up to 1.4E-6)."""
    out = [("wiener2", (0, 0.01, 1, 0)), ("wiener2", (0, 1, 10, 0)), ("wiener2", (0, 0.1, 3.162278, 0)),
           ("wiener2", (0.01, 1, 0.215443, 0)), ("wiener2", (0.5, 50, 1.467799, 0)),
           ("line2", (0, 0.1, 0.01, 0)), ("line2", (0, 10, 0.1, 0)), ("line2", (0, 0.01, 0.031623, -1)),
           ("line2", (0, 100, 0.316228, 0)), ("line2", (2, 2.5, 10, 0.3)),
           ("line2", (0.01, 1, 0.316228, -0.3)),
           ("bridge2", (0, 0.99473447, 0.11763062, 0)), ("bridge2", (0, 1, 0.068129, 0)),
           ("bridge2", (0.99, 1, 0.021544, 0)), ("bridge2", (0, 0.01, 0.021544, 0)),
           ("bridge2", (0.1, 0.9, 0.046416, 0)), ("bridge2", (0.5, 0.99, 0.021544, 0))]
    return [(f, tuple(real(v) for v in a)) for f, a in out]


def reversed_cases():
    """Bridge windows [A, 1] on both sides of A = 2^-25, below which 1 - A
    rounds to 1."""
    out = []
    for A in [1e-8, 2.0 ** -26, 2.0 ** -25, 2.0 ** -25 * (1 + 2.0 ** -23), 2.0 ** -24, 1e-6, 1e-4]:
        for C in [0.5, 1.0, 2.0]:
            for family in ("bridge", "bridge2"):
                out.append((family, (real(A), 1.0, real(C), 0.0)))
    return out


def write(path, tables):
    with open(path, "w") as h:
        h.write("// Generated by make_domain_cases.py: exact probabilities at the edges of the\n"
                "// domain (40 digits, mpmath), at REAL arguments.\n#pragma once\n\n"
                '#include "core/core.h"\n\nnamespace bcross::domain_reference {\n\n'
                "enum class Family { " + ", ".join("k" + f.capitalize() for f in FAMILIES) + " };\n\n"
                "struct Case {\n  Family family;\n  REAL A, B, C, D;\n"
                "  bool impossible;  // ruled out by the start: exactly 0\n  double exact;\n};\n\n")
        for name, rows in tables:
            h.write(f"inline constexpr Case {name}[] = {{\n")
            for (family, a), v in rows:
                args = ", ".join(float.hex(x) + "f" for x in a)
                flag = "true" if v is None else "false"
                value = "0.0" if v is None else band.number(v)
                h.write(f"    {{Family::k{family.capitalize()}, {args}, {flag}, {value}}},"
                        f"  // {', '.join(repr(x) for x in a)}\n")
            h.write("};\n\n")
        h.write("}  // namespace bcross::domain_reference\n")


def main():
    mp.mp.dps = band.DIGITS
    band.check()
    bridge.check()
    tables = [("kImpossibleCases", impossible_cases()), ("kClampCases", clamp_cases()),
              ("kReversedCases", reversed_cases())]
    with multiprocessing.Pool() as pool:
        values = [pool.map(exact, rows, chunksize=1) for _, rows in tables]
    write(os.path.join(HERE, "domain_cases.h"),
          [(name, list(zip(rows, v))) for (name, rows), v in zip(tables, values)])


if __name__ == "__main__":
    main()
