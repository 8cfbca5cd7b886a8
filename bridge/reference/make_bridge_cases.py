#!/usr/bin/env python3
"""Exact two-sided Brownian-bridge probabilities, for the series tests.

    [0, 1]:  the Kolmogorov distribution
             1 + 2 sum_k (-1)^k exp(-2 k^2 C^2)                       (C > 1)
           = sqrt(2 pi)/C sum_k exp(-(2k-1)^2 pi^2/(8 C^2))           (theta form, C <= 1)
    [0, B], [A, 1], [A, B]: B(t) = (1 - t) W(t/(1 - t)) turns the level C into the
             band +-(C + C*s) for W on [A/(1 - A), B/(1 - B)]; its exact value is
             taken from the linear-band reference (linear/reference).

Writes bridge_cases.h next to this script. Run: python3 make_bridge_cases.py
"""
import os
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "linear", "reference"))
import make_band_cases as band  # noqa: E402

TINY = band.TINY


def kolmogorov(C):
    C = abs(mp.mpf(C))
    if C == 0:
        return mp.mpf(0)
    s = mp.mpf(0)
    k = 1
    while True:
        if C > 1:
            t = (-1) ** k * mp.exp(-2 * k * k * C * C)
        else:
            t = mp.exp(-(2 * k - 1) ** 2 * mp.pi ** 2 / (8 * C * C))
        s += t
        if abs(t) < TINY:
            break
        k += 1
    return 1 + 2 * s if C > 1 else mp.sqrt(2 * mp.pi) / C * s


def check():
    for C in ("0.999", "1", "1.001"):  # the two forms meet at C = 1
        C = mp.mpf(C)
        t = mp.sqrt(2 * mp.pi) / C * mp.nsum(lambda k: mp.exp(-(2 * k - 1) ** 2 * mp.pi ** 2 / (8 * C * C)), [1, mp.inf])
        assert abs(t - kolmogorov(C)) < mp.mpf(10) ** -30
    assert abs(kolmogorov(1) - mp.mpf("0.730000328322645479")) < 1e-17
    # the window [0, 1] as the limit of [0, B]: B = 1 - 1E-12
    b = 1 - mp.mpf(10) ** -12
    assert abs(band.gwps0b(b / (1 - b), 1, 1) - kolmogorov(1)) < 1e-5


def cases():
    out = []
    for C in band.log_grid(0.001, 10.0, 201):
        out.append((0.0, 1.0, C))
    for b in (0.01, 0.1, 0.5, 0.9, 0.99, 0.999, 0.9999):
        for C in band.log_grid(0.001, 10.0, 41):
            out.append((0.0, band.real(b), C))
    for a, b in ((0.01, 0.5), (0.1, 0.2), (0.3, 0.9), (0.5, 0.99), (0.5, 1.0)):
        for C in band.log_grid(0.001, 10.0, 21):
            out.append((band.real(a), band.real(b), C))
    return out


def exact(case):
    mp.mp.dps = band.DIGITS
    A, B, C = (mp.mpf(v) for v in case)
    if A == 0 and B == 1:
        return kolmogorov(C)
    if B == 1:  # time reversal
        A, B = mp.mpf(0), 1 - A
    if A == 0:
        return band.gwps0b(B / (1 - B), C, C)
    return band.gwpsab(A / (1 - A), B / (1 - B), C, C)


def main():
    mp.mp.dps = band.DIGITS
    check()
    todo = cases()
    values = band.evaluate(exact, todo)
    band.write_header(os.path.join(HERE, "bridge_cases.h"), "make_bridge_cases.py",
                      "exact two-sided Brownian-bridge probabilities", "bcross::bridge_reference",
                      "struct Case {\n  REAL x[3];  // A, B, C\n  double exact;\n" + band.STATUS + "};\n",
                      [("Case", "kCases", [(a, v, band.QUADRATURE_FAILURES.get(("BBAS", a), 0))
                                           for a, v in zip(todo, values)])])


if __name__ == "__main__":
    main()
