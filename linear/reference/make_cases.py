#!/usr/bin/env python3
"""Exact values for the line and band tests, written to cases.inc beside this script.

Every input is rounded to the nearest IEEE single first, so the table holds the
exact probability of the very arguments the REAL routines receive. The values
come from the closed form and the image series summed to convergence at 50
digits, and from adaptive quadrature of them for the late windows (over the
whole real start value, without the cut-offs at -8 and 8).

    python3 linear/reference/make_cases.py
"""
import os
import struct

import mpmath as mp

mp.mp.dps = 50
Phi = mp.ncdf


def diff(p, q):
    """Phi(p) - Phi(q) without cancellation: from the tails on the side of both."""
    if p >= 0 and q >= 0:
        return Phi(-q) - Phi(-p)
    return Phi(p) - Phi(q)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def line0(B, C, D):
    """P{W(t) < C + D*t on [0, B]}."""
    B, C, D = mp.mpf(B), mp.mpf(C), mp.mpf(D)
    S = mp.sqrt(B)
    return Phi((C + B * D) / S) - mp.exp(-2 * C * D) * Phi((B * D - C) / S)


def band0(B, C, D, terms=400):
    """P{-(C + D*t) < W(t) < C + D*t on [0, B]}, the images -terms..terms."""
    B, C, D = mp.mpf(B), mp.mpf(C), mp.mpf(D)
    S = mp.sqrt(B)
    total = mp.mpf(0)
    for k in range(-terms, terms + 1):
        total += (-1) ** k * mp.exp(-2 * C * D * k * k) * diff(
            (C + D * B - 2 * k * C) / S, (-C - D * B - 2 * k * C) / S)
    return total


def band(CL, DL, CU, DU, T, terms=400):
    """P{CL + DL*s < W(s) < CU + DU*s on [0, T]}: upper line a + b*s, lower -(c + d*s)."""
    a, b, c, d, T = mp.mpf(CU), mp.mpf(DU), -mp.mpf(CL), -mp.mpf(DL), mp.mpf(T)
    S = mp.sqrt(T)
    UU, UL = (a + b * T) / S, (-c - d * T) / S
    RU, RL = 2 * a / S, -2 * c / S
    total = diff(UU, UL)
    for k in range(1, terms):
        YK = -2 * k * (a + c) / S
        E1 = 2 * (k * k * (a * b + c * d) + k * (k - 1) * a * d + k * (k + 1) * b * c)
        E2 = 2 * (k * k * (a * b + c * d) + k * (k + 1) * a * d + k * (k - 1) * b * c)
        E3 = 2 * (k * k * a * b + (k - 1) ** 2 * c * d + k * (k - 1) * (a * d + b * c))
        E4 = 2 * ((k - 1) ** 2 * a * b + k * k * c * d + k * (k - 1) * (a * d + b * c))
        Y1, Y2, Y3, Y4 = YK + UL, YK + UU, YK - UL, YK - UU
        term = (mp.exp(-E1) * diff(Y2, Y1) + mp.exp(-E2) * diff(Y3, Y4)
                - mp.exp(-E3) * diff(Y2 - RL, Y1 - RL) - mp.exp(-E4) * diff(Y3 + RU, Y4 + RU))
        total += term
        if k > 5 and abs(term) < mp.mpf(10) ** -45:
            break
    return total


def line_late(A, B, C, D):
    """P{W(t) < C + D*t on [A, B]}: the start value x = W(A)/sqrt(A) below the line."""
    A, B, C, D = mp.mpf(A), mp.mpf(B), mp.mpf(C), mp.mpf(D)
    sA = mp.sqrt(A)
    U = (C + A * D) / sA
    f = lambda x: mp.npdf(x) * line0(B - A, C + A * D - sA * x, D)
    return mp.quad(f, sorted({-mp.inf, U} | {x for x in (-8, -2, 0, 2, 8, U - 8, U - 2) if x < U}))


def band_late(A, B, C, D):
    """P{-(C + D*t) < W(t) < C + D*t on [A, B]}, twice the integral over [0, U]."""
    A, B, C, D = mp.mpf(A), mp.mpf(B), mp.mpf(C), mp.mpf(D)
    sA = mp.sqrt(A)
    CA = C + A * D
    U = CA / sA
    f = lambda x: mp.npdf(x) * band(-(CA + sA * x), -D, CA - sA * x, D, B - A, terms=60)
    return 2 * mp.quad(f, sorted({0, U} | {x for x in (2, 4, 8, U / 2) if x < U}))


def scaled_tail(E, X):
    """exp(-E) * Phi(X)."""
    return mp.exp(-mp.mpf(E)) * Phi(mp.mpf(X))


# (B, C, D): rising lines, falling lines with U2 = (B*D - C)/sqrt(B) on both
# sides of -7, lines that fall far below zero, factors far beyond the REAL range.
LINE = [(1, 1, 0.5), (2, 0.5, 1), (1, 1, 0), (1, 1, -1), (4, 1, -0.5), (100, 1, -0.1),
        (1, 1, -3), (1, 2.5, -2.5), (1, 3.5, -3.5), (1, 3.51, -3.5), (1, 1, -6), (1, 2, -6),
        (1, 4, -4), (1, 6, -6), (1, 8, -6), (100, 30, -0.5), (0.5, 10, -1), (1, 1, -20),
        (1, 50, -40), (0.01, 0.5, -30), (1, 0.01, -8)]
# The falling lines whose direct product exp(-2*C*D) * PHI(U2) is off by far
# more than PHI's own error, where GWP0B forms the term exactly instead
# (column "mended" of the table).
MENDED = {(1, 1, -3), (1, 4, -4), (100, 30, -0.5), (1, 3.5, -3.5)}
# (B, C, D): constant, widening and narrowing bands, open over [0, B].
BAND = [(1, 1, 0), (1, 1, 0.5), (1, 1, -0.5), (1, 1, -0.9), (2, 2, -0.9), (4, 3, -0.5),
        (1, 3, -2.5), (1, 5, -4.5), (1, 4, -3.9), (0.25, 2, -6), (9, 4, -0.4)]
# (CL, DL, CU, DU, TEND): symmetric and asymmetric, widening and narrowing.
WIENER = [(-1, -0.5, 1, 0.5, 1), (-0.5, -0.2, 1.2, 0.3, 1), (-0.5, 0.2, 1.2, -0.3, 1),
          (-1, 0.5, 1, -0.5, 1.5), (-0.8, -0.2, 1.0, -0.9, 1), (-2, 1.5, 3, -2, 1),
          (-3, 2.5, 3, -2.5, 1), (-0.25, 1, 4, -3, 1)]
# (A, B, C, D): rising and falling lines, U = (C + A*D)/sqrt(A) far beyond 8.
LINE_LATE = [(1, 2, 1, 0.5), (1, 2, 1, -0.5), (1, 2, 1, -2), (1, 2, 8, -6), (0.5, 1, 2, -3),
             (1, 4, 3, -2), (0.01, 1, 5, 0), (0.01, 1, 5, 0.3), (0.31936, 0.34225, 706.92, 0.3)]
BAND_LATE = [(1, 2, 1, 0.5), (1, 2, 1, 0), (1, 2, 1, -0.2), (1, 2, 2, -0.8), (0.5, 1, 1, -0.5),
             (0.25, 1, 3, -2.5), (0.01, 1, 5, 0), (0.01, 1, 5, 0.3), (0.31936, 0.34225, 706.92, 0.3)]
# (E, X): the products the mend forms, from the switch to far beyond the range.
TAIL = [(-1, -7), (-24.5, -7), (-30, -8), (-72, -12), (-100, -15), (-5000, -100),
        (0, -6.5), (-1e4, -141.5), (-3, -40)]


def row(values, exact, flag=False):
    flag_text = ", true" if flag else ""
    return ("  {" + ", ".join(repr(f32(v)) + "f" for v in values) + ", " + mp.nstr(exact, 25) + "L"
            + flag_text + "},")


def table(name, fields, cases, fn, flag=None):
    """flag: (its name, the set of cases where it is true; false elsewhere)."""
    flag_field = f", {flag[0]}" if flag else ""
    lines = [f"// {{{', '.join(fields)}, exact{flag_field}}}", f"constexpr {name}Case k{name}Cases[] = {{"]
    for c in cases:
        args = [f32(v) for v in c]
        lines.append(row(args, fn(*args), flag is not None and c in flag[1]))
    lines.append("};")
    return "\n".join(lines)


def main():
    out = ["// Generated by make_cases.py: exact values for the arguments as REALs. Do not edit.",
           table("Line", ["B", "C", "D"], LINE, line0, ("mended", MENDED)),
           table("Band", ["B", "C", "D"], BAND, band0),
           table("Wiener", ["CL", "DL", "CU", "DU", "TEND"], WIENER, band),
           table("LineLate", ["A", "B", "C", "D"], LINE_LATE, line_late),
           table("BandLate", ["A", "B", "C", "D"], BAND_LATE, band_late)]
    tail = ["// {E, X, exp(-E) * PHI(X)} (E and X exact in the extended format)",
            "constexpr TailCase kTailCases[] = {"]
    for E, X in TAIL:
        tail.append(f"  {{{E!r}L, {X!r}L, {mp.nstr(scaled_tail(E, X), 25)}L}},")
    tail.append("};")
    out.append("\n".join(tail))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.inc")
    with open(path, "w") as f:
        f.write("\n\n".join(out) + "\n")


if __name__ == "__main__":
    main()
