#!/usr/bin/python3
"""Exact roots pinned by precise/solve_test.cpp (mpmath, 40 digits).

Q = erfc(C / sqrt 2) = 1E-9 (the Wiener process from time 0 over [0, 1]):
the solve's answer is this root rounded to the nearest double.
"""
from mpmath import erfc, findroot, mp, mpf, sqrt

mp.dps = 40
root = findroot(lambda c: erfc(c / sqrt(2)) - mpf(1e-9), 6.1)  # the double 1E-9
print(root, repr(float(root)))
