#!/usr/bin/env python3
"""Exact probabilities of short late windows, for all six families.

A window [A, B] with 0 < A < B and (B - A)/A from one unit in the last place of
A up to 1E-1. Conditioning on x = W(A)/sqrt(A), every late-window probability
is an integral of the normal density phi(x) against the probability for the
rest of the window, T = B - A, which falls from 1 to 0 within a layer of width
delta = sqrt(T/A) below the upper limit U = (C + A*D)/sqrt(A):

    one-sided (wiener, line):  integral_-inf^U phi(x) L(T, C + A*D - sqrt(A)*x, D) dx,
                               L(T, c, D) = Phi((c + T*D)/sqrt(T)) - exp(-2cD) Phi((T*D - c)/sqrt(T));
    two-sided (wiener2, line2): 2 integral_0^U phi(x) P(sqrt(A)*x; C + A*D, D, T) dx,
                               P the band probability of linear/reference/make_band_cases.py.

The constant levels are the lines with D = 0; the bridge on [A, B] inside
(0, 1) is the line or band with height and slope C on the Wiener window
[A/(1 - A), B/(1 - B)], mapped exactly from the REAL ends. The quadrature is
cut at U - k*delta for k = 1, 2, 4, ..., 64, so that the layer is resolved at
every window length; on every run the one-sided constant level is checked
against the same probability conditioned on W(B) instead, and the cut
integrals against uncut ones where the layer is wide.

Writes short_window_cases.h next to this script (40 digits, mpmath).
Run: python3 make_short_window_cases.py
"""
import math
import os
import struct
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "linear", "reference"))
import make_band_cases as band  # noqa: E402

DIGITS = band.DIGITS
real = band.real


def next_real(x):
    """The REAL just above the positive REAL x."""
    return struct.unpack("f", struct.pack("I", struct.unpack("I", struct.pack("f", x))[0] + 1))[0]


def line0(T, c, D):
    """P{c + D*s > W(s) for all s in [0, T]}, c >= 0."""
    if c <= 0:
        return mp.mpf(0)
    S = mp.sqrt(T)
    return mp.ncdf((c + T * D) / S) - mp.exp(-2 * c * D) * mp.ncdf((T * D - c) / S)


def cuts(low, U, delta):
    """low, the layer cuts U - k*delta above low, and U."""
    points = [U - k * delta for k in (64, 32, 16, 8, 4, 2, 1)]
    inner = [v for v in (-8, -4, -2, 0, 2, 4) if low < v < U - 64 * delta]
    return [low] + inner + [v for v in points if v > low] + [U]


def one_sided(A, T, C, D):
    A, T, C, D = (mp.mpf(v) for v in (A, T, C, D))
    sA = mp.sqrt(A)
    CA = C + A * D
    U = CA / sA
    return mp.quad(lambda x: mp.npdf(x) * line0(T, CA - sA * x, D),
                   cuts(-mp.inf, U, mp.sqrt(T / A)))


def two_sided(A, T, C, D):
    A, T, C, D = (mp.mpf(v) for v in (A, T, C, D))
    CA = C + A * D
    if not (CA > 0 and CA + D * T > 0):
        return mp.mpf(0)
    sA = mp.sqrt(A)
    U = CA / sA
    return 2 * mp.quad(lambda x: mp.npdf(x) * band.band_from(sA * x, CA, D, T),
                       cuts(mp.mpf(0), U, mp.sqrt(T / A)))


def one_sided_at_end(A, B, C):
    """P{W(t) < C on [A, B]} = Phi(C/sqrt(A)) - 2 P{W(A) < C < W(B)}, the last
    conditioned on y = W(B)/sqrt(B): W(A) given W(B) is normal with mean
    (A/B) W(B) and variance A*(B - A)/B."""
    A, B, C = (mp.mpf(v) for v in (A, B, C))
    v = C / mp.sqrt(B)
    sd = mp.sqrt(A * (B - A) / B)
    m = A / mp.sqrt(B)
    width = sd / m
    points = [v] + [v + k * width for k in (1, 2, 4, 8, 16, 32, 64)] + [mp.inf]
    crossing = mp.quad(lambda y: mp.npdf(y) * mp.ncdf((C - m * y) / sd), points)
    return mp.ncdf(C / mp.sqrt(A)) - 2 * crossing


def bridge_window(A, B):
    """The Wiener window start and length of the bridge window [A, B]."""
    A, B = mp.mpf(A), mp.mpf(B)
    return A / (1 - A), (B - A) / ((1 - A) * (1 - B))


FAMILIES = ("wiener", "wiener2", "line", "line2", "bridge", "bridge2")


def exact(case):
    mp.mp.dps = DIGITS
    family, (A, B, C, D) = case
    if family.startswith("bridge"):
        A1, T = bridge_window(A, B)
        return (two_sided if family == "bridge2" else one_sided)(A1, T, C, C)
    T = mp.mpf(B) - mp.mpf(A)
    return (two_sided if family.endswith("2") else one_sided)(A, T, C, D)


def check():
    mp.mp.dps = DIGITS
    tiny = mp.mpf(10) ** -30
    for A, B, C in ((1, 1 + 2.0 ** -23, 1), (4, 4.0001, -1), (0.25, 0.2501, 0.3), (1, 1.1, 0.5)):
        assert abs(one_sided(A, mp.mpf(B) - A, C, 0) - one_sided_at_end(A, B, C)) < tiny, (A, B, C)
    # a wide layer needs no cuts
    A, T, C, D = mp.mpf(1), mp.mpf("0.1"), mp.mpf("0.8"), mp.mpf("0.3")
    U = (C + A * D) / mp.sqrt(A)
    plain = mp.quad(lambda x: mp.npdf(x) * line0(T, C + A * D - x, D), [-mp.inf, 0, U])
    assert abs(plain - one_sided(A, T, C, D)) < tiny
    plain = 2 * mp.quad(lambda x: mp.npdf(x) * band.band_from(x, C + A * D, D, T), [0, U / 2, U])
    assert abs(plain - two_sided(A, T, C, D)) < tiny
    # the window of length 0 and the known late windows
    assert abs(one_sided(1, 1, 1, 0) - mp.mpf("0.577979969607372")) < 1e-14
    assert abs(two_sided(1, 1, 1, 0) - mp.mpf("0.172198732345")) < 1e-11


def ratios():
    return [10.0 ** (-8 + k / 2) for k in range(15)]


def reals_near(x, n=40):
    b = real(x)
    for _ in range(n // 2):
        b = struct.unpack("f", struct.pack("I", struct.unpack("I", struct.pack("f", b))[0] - 1))[0]
    out = []
    for _ in range(n):
        out.append(b)
        b = next_real(b)
    return out


def wiener_length(A, B):
    """The bridge routines' Wiener window length, rounded to REAL."""
    return real((B - A) / ((1 - A) * (1 - B)))


def window(A, r):
    """[A, B] with B the REAL nearest A*(1 + r), at least one unit above A."""
    A = real(A)
    B = real(A * (1 + r))
    return A, (B if B > A else next_real(A))


def cases():
    out = []

    def add(family, A, B, C, D=0.0):
        row = (family, (A, B, real(C), real(D)))
        if row not in out:
            out.append(row)

    for r in ratios():
        for A0 in (0.25, 1.0, 7.5):
            A, B = window(A0, r)
            sA = math.sqrt(A)
            for u in (-1.5, -0.3, 0.7, 2.0):
                add("wiener", A, B, u * sA)
            for u in (0.3, 1.0, 2.0):
                add("wiener2", A, B, u * sA)
            for D in (0.4, -0.3):
                for u in (-1.0, 0.5, 1.5):
                    if u * sA - A * D > 0:
                        add("line", A, B, u * sA - A * D, D)
                for u in (0.3, 1.0, 2.0):
                    if u * sA - A * D > 0:
                        add("line2", A, B, u * sA - A * D, D)
        for A0 in (0.1, 0.5, 0.85):
            A, B = window(A0, r)
            for C in (0.25, 0.6, 1.2):
                add("bridge", A, B, C)
                add("bridge2", A, B, C)
    # both sides of the switch at T = A/100: the longest window split at its
    # layer, and the next REAL end
    for B in (real(1.01), next_real(real(1.01))):
        add("wiener", 1.0, B, 0.7)
        add("wiener2", 1.0, B, 1.0)
        add("line", 1.0, B, 0.5, 0.4)
        add("line2", 1.0, B, 1.0, 0.4)
    A = 0.5
    B = max(b for b in reals_near(1.01 * A / (1 + 0.01 * A)) if 100 * wiener_length(A, b) < A / (1 - A))
    for b in (B, next_real(B)):
        add("bridge", A, b, 0.6)
        add("bridge2", A, b, 0.6)
    # windows that the unresolved layer made fail
    add("wiener", 1.0, real(1.0001), 1.0)
    add("wiener2", 1.0, real(1.000003), 1.0)
    add("line", 1.0, real(1.0001), 1.0, 0.5)
    add("line2", 1.0, real(1.00001), 1.0, 0.5)
    add("bridge", 0.5, real(0.500025), 1.0)
    add("bridge2", 0.5, real(0.500001), 1.0)
    # a crossing inside the window that the unresolved layer misses
    add("line", real(259.77936), real(259.78314), real(0.21313569), real(0.023174543))
    return out


def main():
    check()
    todo = cases()
    values = band.evaluate(exact, todo)
    structs = "struct Case {\n  REAL x[4];  // A, B, C, D\n  double exact;\n};\n"
    tables = [("Case", "k" + f.capitalize(), [(a, v) for (g, a), v in zip(todo, values) if g == f])
              for f in FAMILIES]
    band.write_header(os.path.join(HERE, "short_window_cases.h"), "make_short_window_cases.py",
                      "exact probabilities of short late windows", "bcross::short_window_reference",
                      structs, tables)


if __name__ == "__main__":
    main()
