#!/usr/bin/python3
"""Exact values of regression cases pinned in precise/solve_test.cpp and
precise/precise_test.cpp (mpmath, 40 digits).

1. Q = erfc(C / sqrt 2) = 1E-9 (the Wiener process from time 0 over [0, 1]):
   the solve's answer is this root rounded to the nearest double.
2. The bridge below C over [A, B] with A = 1.9E-319 (a subnormal) and C of
   1.8E-156 standard deviations at A: in the time s = t/(1 - t) of W the level
   is C (1 + s), which differs from 0 by a relative 1E-156 of the probability,
   so P is W's staying below 0 over [s(A), s(B)], arcsin(sqrt(s(A)/s(B)))/pi.
"""
from mpmath import asin, erfc, findroot, mp, mpf, pi, sqrt

mp.dps = 40
root = findroot(lambda c: erfc(c / sqrt(2)) - mpf(1e-9), 6.1)  # the double 1E-9
print("wiener C for Q = 1E-9:", root, repr(float(root)))

A, B = mpf(1.8814019793634668e-319), mpf(0.066868563864790787)
P = asin(sqrt((A / (1 - A)) / (B / (1 - B)))) / pi
print("bridge from a subnormal A:", P, repr(float(P)))
