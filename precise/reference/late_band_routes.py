#!/usr/bin/python3
"""Exact values of late two-sided windows, one per route the engine takes for
them (precise/two_lines.cpp, precise/bands.h), for TwoSided.LateBandsByEachRoute
in precise/precise_test.cpp (40 digits).

A level band -C < W < C over [A, B] by its eigenfunctions from the start x,
integrated against the N(0, A) density:
  P = sum over odd n of 4/(n pi) exp(-n^2 pi^2 (B - A)/(8 C^2))
      int_{-C}^{C} phi_A(x) sin(n pi (x + C)/(2 C)) dx,
and a sloped band by make_two_lines_cases.py's reference.
Run: /usr/bin/python3 late_band_routes.py
"""
import mpmath as mp

import make_two_lines_cases as band


def level_band(A, B, C):
    A, B, C = mp.mpf(A), mp.mpf(B), mp.mpf(C)
    S, P, n = 2 * C, mp.mpf(0), 1
    # the band's ninths and the density's bulk (narrower than the band at A)
    bulk = [k * mp.sqrt(A) for k in (-8, -3, -1, 0, 1, 3, 8)]
    points = sorted(set(mp.linspace(-C, C, 9)) | {x for x in bulk if -C < x < C})
    while True:
        decay = mp.exp(-n * n * mp.pi ** 2 * (B - A) / (2 * S * S))
        if decay < mp.mpf(10) ** -32:
            return P, 1 - P
        inner = mp.quad(lambda x: mp.npdf(x, 0, mp.sqrt(A)) * mp.sin(n * mp.pi * (x + C) / S),
                        points)
        P += 4 / (n * mp.pi) * decay * inner
        n += 2


def main():
    mp.mp.dps = 40
    rows = [
        ("sine moments", level_band(1.0, 2.0, 1.0)),
        ("sine moments, near wide", level_band(1.0, 2.0, 3.0)),
        ("crossings of one line or the other",
         level_band(0.73248708328306245, 8.1249890613278737, 9.1587572329215643)),
        ("wide against a 1E-8 window, narrow against W(A): edge layers",
         level_band(2.0, 2.00000002, 0.002)),
    ]
    mp.mp.dps = band.DIGITS
    A, B, C, D = (mp.mpf(v) for v in (1.0, 2.0, 5.0, -2.0))
    rows.append(("converging, by the window reversed", band.two_lines(-C, -D, C, D, A, B)))
    for what, (P, Q) in rows:
        print(f"{what}: P {mp.nstr(P, 20)} Q {mp.nstr(Q, 20)}")


if __name__ == "__main__":
    main()
