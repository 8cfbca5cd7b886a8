#!/usr/bin/env python3
"""Exact two-sided Wiener probabilities with constant levels, for the series tests.

    WPAS0B:  P{|W(t)| < C, 0 <= t <= B}, a function of c = C/sqrt(B) alone:
             (4/pi) sum_k (-1)^k exp(-(2k+1)^2 pi^2/(8 c^2))/(2k+1)   (eigenfunctions)
           = 1 - 4 sum_j (-1)^j Phi(-(2j+1) c)                       (images)
    WIEN1:   P{CL < W(s) < CU, 0 <= s <= T}, with w = CU - CL:
             sum_{n>=1} 4/(n pi) sin(n pi (-CL)/w) exp(-n^2 pi^2 T/(2 w^2))   (n odd)
           = 1 + 2 sum_k (-1)^k [Phi(-k DZ - ZL) + Phi(ZU - k DZ)]           (images)
    WPASAB:  2 * integral_0^{C/sqrt(A)} phi(x) WIEN1(-(C + sqrt(A) x), C - sqrt(A) x, B - A) dx.

Each is summed at 40 digits with whichever series converges fast at the point;
both agree to 1E-30 where both do (checked on every run). Writes series_cases.h
next to this script (with the table writer of linear/reference/make_band_cases.py).
Run: python3 make_series_cases.py
"""
import math
import os
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
# the table writer is shared with the band tables
sys.path.insert(0, os.path.join(HERE, "..", "..", "linear", "reference"))
import make_band_cases as band  # noqa: E402

DIGITS = band.DIGITS
TINY = band.TINY
real = band.real
log_grid = band.log_grid


def band0(c, method=None):
    c = abs(mp.mpf(c))
    if c == 0:
        return mp.mpf(0)
    Q = mp.pi ** 2 / (8 * c * c)
    if method is None:
        method = "eigen" if Q > 1 else "images"
    s = mp.mpf(0)
    k = 0
    while True:
        j = 2 * k + 1
        t = mp.exp(-j * j * Q) / j if method == "eigen" else mp.ncdf(-j * c)
        s += (-1) ** k * t
        if t < TINY:
            break
        k += 1
    return 4 / mp.pi * s if method == "eigen" else 1 - 4 * s


def wien1(CL, CU, T, method=None):
    CL, CU, T = (mp.mpf(v) for v in (CL, CU, T))
    if not (CL < 0 < CU):
        return mp.mpf(0)
    w = CU - CL
    if method is None:
        method = "eigen" if T / (w * w) > mp.mpf(1) / 8 else "images"
    if method == "eigen":
        s = mp.mpf(0)
        n = 1
        while True:
            e = mp.exp(-n * n * mp.pi ** 2 * T / (2 * w * w))
            s += 4 / (n * mp.pi) * mp.sin(n * mp.pi * (-CL) / w) * e
            if e < TINY:
                break
            n += 2
        return s
    sq = mp.sqrt(T)
    ZU, ZL = CU / sq, CL / sq
    DZ = ZU - ZL
    s = mp.mpf(1)
    k = 1
    while True:
        t = mp.ncdf(-k * DZ - ZL) + mp.ncdf(ZU - k * DZ)
        s += 2 * (-1) ** k * t
        if t < TINY:
            break
        k += 1
    return s


def wpasab(A, B, C):
    A, B, C = (mp.mpf(v) for v in (A, B, C))
    sA = mp.sqrt(A)
    top = min(abs(C) / sA, mp.mpf(14))  # the normal mass beyond 14 is below 1E-44
    cuts = [v for v in (0, 1, 2, 4, 8) if v < top] + [top]
    return 2 * mp.quad(lambda x: mp.npdf(x) * wien1(-(C + sA * x), C - sA * x, B - A), cuts)


def check():
    for c in ("0.3", "0.8", "1", "1.5", "3"):
        assert abs(band0(c, "eigen") - band0(c, "images")) < mp.mpf(10) ** -30
    for a in ((-1, 2, 1), (-0.3, 1.7, 1), (-0.5, 0.7, 0.2), (-0.1, 2.5, 3), (-2, 0.3, 1.5)):
        assert abs(wien1(*a, method="eigen") - wien1(*a, method="images")) < mp.mpf(10) ** -30
    assert abs(band0(1) - mp.mpf("0.370777429799523905")) < 1e-17
    assert abs(wien1(-1, 2, 1) - mp.mpf("0.637253144024976612")) < 1e-17
    assert abs(wpasab(1, 2, 1) - mp.mpf("0.172198732345")) < 1e-11


def cases():
    out = []
    for B in (0.001, 0.01, 1.0, 100.0, 1000.0):
        for C in log_grid(0.001, 1000.0, 61):
            out.append(("WWAS", (0.0, real(B), C)))
    for A in (0.01, 1.0, 4.0):
        for dT in (0.001, 0.1, 1.0, 10.0, 100.0):
            for C in log_grid(0.001, 1000.0, 19):
                out.append(("WWAS", (real(A), real(A + dT), C)))
    for T in (0.01, 1.0, 100.0):
        for w in log_grid(0.001 * math.sqrt(T), 10 * math.sqrt(T), 41):
            for frac in (0.01, 0.1, 0.3, 0.5, 0.8, 0.99):
                CL = real(-frac * w)
                CU = real(w + CL)
                if CL < 0 < CU:
                    out.append(("WIEN1", (CL, CU, real(T))))
    return out


def exact(case):
    mp.mp.dps = DIGITS
    name, a = case
    if name == "WIEN1":
        return wien1(*a)
    A, B, C = a
    return band0(mp.mpf(C) / mp.sqrt(B)) if A == 0 else wpasab(A, B, C)


def main():
    mp.mp.dps = DIGITS
    check()
    todo = cases()
    values = band.evaluate(exact, todo)
    tables = [("Case", f"k{n.capitalize()}Cases",
               [(a, v, band.QUADRATURE_FAILURES.get((m, a), 0)) for (m, a), v in zip(todo, values) if m == n])
              for n in ("WWAS", "WIEN1")]
    band.write_header(os.path.join(HERE, "series_cases.h"), "make_series_cases.py",
                      "exact two-sided probabilities with constant levels", "bcross::series_reference",
                      "struct Case {\n  REAL x[3];  // WWAS: A, B, C; WIEN1: CL, CU, T\n  double exact;\n" + band.STATUS + "};\n",
                      tables)


if __name__ == "__main__":
    main()
