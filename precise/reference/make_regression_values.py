#!/usr/bin/python3
"""Exact values of regression cases pinned in precise/solve_test.cpp,
precise/precise_test.cpp and precise/general_test.cpp (mpmath, 40 digits).

1. Q = erfc(C / sqrt 2) = 1E-9 (the Wiener process from time 0 over [0, 1]):
   the solve's answer is this root rounded to the nearest double.
2. The bridge below C over [A, B] with A = 1.9E-319 (a subnormal) and C of
   1.8E-156 standard deviations at A: in the time s = t/(1 - t) of W the level
   is C (1 + s), which differs from 0 by a relative 1E-156 of the probability,
   so P is W's staying below 0 over [s(A), s(B)], arcsin(sqrt(s(A)/s(B)))/pi.
3. Bands with one line far off (General.OneLineFarOffDecidesTheBand): the
   bridge from x to y over its whole span [0, T] below a constant upper line
   u crosses it with probability exp(-2 (u - x)(u - y)/(s^2 T)), and a lower
   line 1E9 or more scale units away changes that by less than exp(-1E17);
   the motions' bands are their one line alone (exact.line; the other line's
   crossing probability is below exp(-1E86) there).
4. The bridge over its whole span [0, T] from 0 to 0 between a lower line
   3.6 below and an upper line 1E-3 above (General.BridgeBesideItsUpperLine):
   the image series sum over k of exp(-2kL(kL - (b - a))/s^2 T)
   - exp(-2(kL - a)(kL - b)/s^2 T), a and b the distances from the lower line.
"""
import os
import sys

from mpmath import asin, erfc, exp, findroot, inf, mp, mpf, nsum, pi, sqrt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact  # noqa: E402

mp.dps = 40
root = findroot(lambda c: erfc(c / sqrt(2)) - mpf(1e-9), 6.1)  # the double 1E-9
print("wiener C for Q = 1E-9:", root, repr(float(root)))

A, B = mpf(1.8814019793634668e-319), mpf(0.066868563864790787)
P = asin(sqrt((A / (1 - A)) / (B / (1 - B)))) / pi
print("bridge from a subnormal A:", P, repr(float(P)))

for u, x, y, s, T in [
    (7.0410704408705485, 5.4060690976176193, 5.4060690976176193, 1.3950285351610472, 3.8025737194449807),
    (1.1369070730399051, 0.0, 0.0, 0.60727675143866955, 0.026458920441703983),
    (3.8170963983679932e-59, 0.0, 0.0, 5.613383255842398e-58, 0.0030214043675659617),
]:
    mp.dps = 40
    u, x, y, s, T = map(mpf, (u, x, y, s, T))
    Q = exp(-2 * (u - x) * (u - y) / (s * s * T))
    print("bridge band, lower line far off: P", 1 - Q, "Q", Q)
# W above -7.1E78 + 2.6E-131 t over [0, 1.4E161] is W below the mirrored line
P, Q = exact.line(0, 1.3910240946111431e+161, 7.1039034626237285e+78, -2.5618311828130699e-131)
print("motion band, the lower line decides: P", P, "Q", Q)
P, Q = exact.line(6.7192626678003241e-208, 8.4125729267177901e-78, 1.9765678908405037e-137, 52.745865990045601)
print("motion band, the upper line decides: P", P, "Q", Q)

mp.dps = 40
s, T, a = mpf(0.16879015559604188), mpf(64.94196835722633), mpf(3.6365007831723988)
L, s2 = a + mpf(1e-3), s * s * T
P = nsum(lambda k: exp(-2 * k * L * k * L / s2) - exp(-2 * (k * L - a) ** 2 / s2), [-inf, inf])
print("bridge beside its upper line: P", P)
