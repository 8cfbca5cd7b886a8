#!/usr/bin/python3
"""Exact values of the requests where the single engine is off by more than
1E-5 (invariants.h, known_open; grid_test.cpp's
InvariantChecks.SingleEngineOffOnlyInItsKnownClasses), mpmath.

Late windows shorter than a tenth of their start: wiener below C over [A, B]
(exact.line, the bivariate normal form), bridge2 as |W(s)| < C (1 + s) over
[A/(1 - A), B/(1 - B)] (the band's mpmath quadrature). A level far below 0:
P <= Phi(C/sqrt(A)), the probability that W(A) lies below it.
"""
import os
import sys

from mpmath import mp, mpf, ncdf, nstr, sqrt

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "precise", "reference"))
import exact  # noqa: E402
import make_two_lines_cases as band  # noqa: E402

mp.dps = 40
for A, B, C, single in [(266.09307861328125, 268.890625, 0.31991633772850037, 0.475146),
                        (1.123246431350708, 1.1373438835144043, 1.9916929006576538, 0.962880)]:
    P, Q = exact.line(A, B, C, 0)
    print("wiener over [%.9g, %.9g] below %.9g: single %s, exact P %s" % (A, B, C, single, nstr(P, 20)))
A, B, C = mpf(0.80802088975906372), mpf(0.80802112817764282), mpf(0.00065021082991734147)
P, Q = band.two_lines(-C, -C, C, C, A / (1 - A), B / (1 - B))
print("bridge2 over [%.9g, %.9g] within %.9g: single 0.000520943, exact P %s" % (A, B, C, nstr(P, 20)))
A, C = mpf(5.2994365692138672), mpf(-1.1013238129180637e+37)
print("wiener from %.9g below %.9g: single 0.190858, exact P <= Phi(C/sqrt(A)) = %s" % (A, C, nstr(ncdf(C / sqrt(A)), 5)))
