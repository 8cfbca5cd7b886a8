#!/usr/bin/python3
"""Exact values of regression cases pinned in precise/solve_test.cpp,
precise/precise_test.cpp and precise/general_test.cpp (mpmath, 40 digits).

1. Q = erfc(C / sqrt 2) = 1E-9 (the Wiener process from time 0 over [0, 1]):
   the solve's answer is this root rounded to the nearest double.
2. The bridge below C over [A, B] with A = 1.9E-319 (a subnormal) and C of
   1.8E-156 standard deviations at A: in the time s = t/(1 - t) of W the level
   is C (1 + s), which differs from 0 by a relative 1E-156 of the probability,
   so P is W's staying below 0 over [s(A), s(B)], arcsin(sqrt(s(A)/s(B)))/pi.
   From 0 to a subnormal B (OneSided.BridgeFromASubnormalStart) the level is
   the line C + C s over [0, S], S = B/(1 - B): exact.line(0, S, C, C).
3. Bands with one line far off (General.OneLineFarOffDecidesTheBand): the
   bridge from x to y over its whole span [0, T] below a constant upper line
   u crosses it with probability exp(-2 (u - x)(u - y)/(s^2 T)), and a lower
   line 1E9 or more scale units away changes that by less than exp(-1E17);
   the motions' bands are their one line alone (exact.line; the other line's
   crossing probability is below exp(-1E86) there).
4. The bridge over its whole span [0, T] from 0 to 0 between a lower line
   3.6 below and an upper line 1E-3 above (General.BridgeBesideItsUpperLine):
   the image series sum over k of exp(-2kL(kL - (b - a))/s^2 T)
   - exp(-2(kL - a)(kL - b)/s^2 T), a and b the distances from the lower line;
   the bridge below one line u above its start and end, 1 - exp(-2 u^2/(s^2 T)).
5. A line 2.2E73 below the mean, about 0 sd of W(A) = 1E141, over [A, B]
   (General.LevelsBeyondTheDoublesAtAFarStart): W above 0 over [A, B],
   asin(sqrt(A/B))/pi, to 1E-60.
6. W below C + D t over [0, B] from time 0 (OneSided.SteepLineFromTimeZero):
   Phi((C + D B)/sqrt B) - exp(-2 C D) Phi((D B - C)/sqrt B).
7. A steeply falling lower line beside a nearly constant upper one from time
   0, and the pinned request that reduces to it (below).
8, 9. A line about 0 over a late window and solves from time 0 (below).
10, 11. Bridges whose unit s sqrt T leaves the doubles and a motion below a
   line parallel to its drift over a far window
   (General.DistancesWhoseTermsLeaveTheDoubles): exact.line of the reduced line.
12. Inputs below the normal range (OneSided.InputsBelowTheNormalRange): a
   level of 1E-322 sd over a late window moves P by far less than 1E-300 from
   the level 0, the arcsine law; the band from 0 to a subnormal B by its
   eigenfunction series in u = C/sqrt(B).
13. Lines decided apart in time (General.LinesDecidedApartInTime), below.
"""
import os
import sys

from mpmath import asin, erfc, exp, expm1, findroot, inf, mp, mpf, ncdf, nsum, pi, sqrt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact  # noqa: E402

mp.dps = 40
root = findroot(lambda c: erfc(c / sqrt(2)) - mpf(1e-9), 6.1)  # the double 1E-9
print("wiener C for Q = 1E-9:", root, repr(float(root)))

A, B = mpf(1.8814019793634668e-319), mpf(0.066868563864790787)
P = asin(sqrt((A / (1 - A)) / (B / (1 - B)))) / pi
print("bridge from a subnormal A:", P, repr(float(P)))
B, C = mpf(4.0368499398839851e-312), mpf(6.5326489223199142e-309)
P, Q = exact.line(0, B / (1 - B), C, C)
print("bridge from 0 to a subnormal B:", mp.nstr(P, 25), repr(float(P)))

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
print("motion band, the lower line decides: P", mp.nstr(P, 25), "Q", mp.nstr(Q, 25))
P, Q = exact.line(6.7192626678003241e-208, 8.4125729267177901e-78, 1.9765678908405037e-137, 52.745865990045601)
print("motion band, the upper line decides: P", mp.nstr(P, 25), "Q", mp.nstr(Q, 25))

mp.dps = 40
s, T, a = mpf(0.16879015559604188), mpf(64.94196835722633), mpf(3.6365007831723988)
L, s2 = a + mpf(1e-3), s * s * T
P = nsum(lambda k: exp(-2 * k * L * k * L / s2) - exp(-2 * (k * L - a) ** 2 / s2), [-inf, inf])
print("bridge beside its upper line: P", P)
u, s2 = mpf(9.7916259949883839e-254), mpf(1e-100) ** 2 * mpf(1e-100)
print("bridge beside its one line, scale 1E-100: P", -expm1(-2 * u * u / s2))
mp.dps = 40
A, B = mpf(9.6127624904660602e+281), mpf(9.8013737583451125e+281)
print("a line at about 0 sd over a far window: P", asin(sqrt(A / B)) / pi)
mp.dps = 50
B, C, D = mpf(6.1114766744190469e+178), mpf(2.5619280591440517e-224), mpf(2.1262937957496855e+218)
P = ncdf((C + D * B) / sqrt(B)) - exp(-2 * C * D) * ncdf((D * B - C) / sqrt(B))
print("a steep line from time 0 (OneSided.SteepLineFromTimeZero): P", mp.nstr(P, 20), "Q", mp.nstr(1 - P, 20))

# 7. A steeply falling lower line beside a nearly constant upper one from
# time 0 (General.OneLineFarOffDecidesTheBand): the band is the upper line
# alone to far below the rounding. The lower line is crossed with probability
# at most exp(-2 b a) = 6.6E-35 (b its distance at 0, a its rate away), almost
# surely before t* = ((40 + sqrt(1600 + 4ab))/(2a))^2 = 1.8E-303 (later with
# probability below exp(-2ab) Phi(-40)), and from there a path stays below the
# upper line over the 1.6E-219 left with probability below 1E-40; the upper
# line alone has P = 4.8E-41, so the share of the lower line is below 1E-34 of
# it. The pinned request reduces to the same problem: in u = t H/(H - t) the
# bridge from x to y is x + s W(u) + ..., the line c + d t is
# (c - x)/s + u (c + d H - y)/(H s) for W, over [A H/(H - A), B H/(H - B)];
# W(uA) has a spread of 1E-14 against distances of 0.13 and 7.4.
print("motion band, a steep lower line from time 0: P",
      mp.nstr(exact.line(0, 1.6e-219, 2.4e-150, 6.5e-6)[0], 25))
mp.dps = 60
s, x, y, H = (mpf(v) for v in (1028.0105556838876, 128.82892054566091, 1392.944410886932, 9.3974551088397621e+300))
A, B = mpf(1.0635427072920891e-28), mpf(1.5177100720513508e+82)
c, d = mpf(7697.8985634292949), mpf(2.180761114671348e-153)
uA, uB = A * H / (H - A), B * H / (H - B)
C, D = (c - x) / s, (c + d * H - y) / (H * s)
print("pinned band, the same reduced problem: P", mp.nstr(exact.line(uA, uB, C, D)[0], 25))

# 8. W below the line C + D t with C = 6.2E-161, D = -6.7E-164 over [A, B],
# B = 1000.0000038746178 (OneSided.LineAboutZeroOverALateWindow,
# Solve.WindowStartBesideItsEnd): the level is about 1E-161 sd of W(A), so P
# is W's staying below 0 over [A, B], asin(sqrt(A/B))/pi, to 1E-150; the solve
# for A at a level P is A = B sin^2(pi P).
mp.dps = 40
B = mpf(1000.0000038746178)
for A in (500, 12.941105251325945, 999.99):
    print("a line about 0 over [A, B], A =", A, ": P", mp.nstr(asin(sqrt(mpf(A) / B)) / pi, 20))
print("the window's start at P = 0.49998018619999007:",
      mp.nstr(B * mp.sin(pi * mpf(0.49998018619999007)) ** 2, 25))

# 9. Solves from time 0 that start at a closed-form inverse
# (Solve.ClosedFormInversesFromTimeZero): the roots of the exact forms, each
# level taken as the double it is.
mp.dps = 40
u = findroot(lambda u: erfc(u / sqrt(2)) - mpf(1e-10), 6.4)  # Q = erfc(u/sqrt 2)
print("wiener C from 0 at Q = 1E-10 over [0, 1]:", mp.nstr(u, 25))
print("wiener B from 0 at P = 0.3 below C = 1:", mp.nstr((1 / (sqrt(2) * mp.erfinv(mpf(0.3)))) ** 2, 25))
print("bridge C over [0, 1] at P = 0.5:", mp.nstr(sqrt(-mp.log(1 - mpf(0.5)) / 2), 25))
kolmogorov_Q = lambda c: 2 * nsum(lambda k: (-1) ** (k - 1) * exp(-2 * k * k * c * c), [1, inf])
print("bridge2 C over [0, 1] at Q = 1E-3:", mp.nstr(findroot(lambda c: kolmogorov_Q(c) - mpf(1e-3), 1.9), 25))
print("bridge2 C over [0, 1] at P = 0.5:", mp.nstr(findroot(lambda c: 1 - kolmogorov_Q(c) - mpf(0.5), 0.8), 25))
band_Q = lambda u: 4 * nsum(lambda k: (-1) ** k * ncdf(-(2 * k + 1) * u), [0, inf])
print("wiener2 C over [0, 2] at Q = 1E-6:", mp.nstr(sqrt(2) * findroot(lambda u: band_Q(u) - mpf(1e-6), 5), 25))
band_P = lambda u: 4 / pi * nsum(lambda j: (-1) ** j * exp(-((2 * j + 1) * pi / u) ** 2 / 8) / (2 * j + 1), [0, inf])
print("wiener2 C over [0, 1] at P = 1E-4:", mp.nstr(findroot(lambda u: band_P(u) - mpf(1e-4), (0.3, 0.4), solver="anderson"), 25))
line_P = lambda u, m: ncdf(u + m) - exp(-2 * u * m) * ncdf(m - u)  # from 0, u = C/sqrt B, m = D sqrt B
print("line C from 0 over [0, 1], D = 0.5, at P = 0.3:",
      mp.nstr(findroot(lambda c: line_P(c, mpf(0.5)) - mpf(0.3), 0.25), 25))
print("line D from 0 over [0, 1], C = 1, at P = 0.3:",
      mp.nstr(findroot(lambda d: line_P(mpf(1), d) - mpf(0.3), -1.1), 25))
print("line C from 0 over [0, 4], D = -0.25, at Q = 1E-8:",
      mp.nstr(2 * findroot(lambda u: mp.log(ncdf(-(u - mpf(0.5))) + exp(u) * ncdf(-mpf(0.5) - u)) - mp.log(mpf(1e-8)), 6.5), 25))
print("bridge C over [0, 0.5] at P = 0.5 (u = m = C):",
      mp.nstr(findroot(lambda c: ncdf(2 * c) - exp(-2 * c * c) / 2 - mpf(0.5), 0.47), 25))

# 10. Bridges whose unit s sqrt T leaves the doubles
# (General.DistancesWhoseTermsLeaveTheDoubles): in W's time u = t/(T - t) the line
# c + d t is C + D u, C = (c - x)/(s sqrt T), D = (c + d T - y)/(s sqrt T),
# over [A/(T - A), B/(T - B)] (infinite at B = T); a lower line is W above
# it, -W below the mirrored line. (The first lower line has an upper line
# beside it 1E112 units away, never reached: the band is that line alone.)
mp.dps = 60
for lower, (s, x, y, T, A, B, c, d) in [
    (False, (9.8372609525989659e+264, -1.0822829879509876e-213, 7.1105490098830624e+249, 8.6992767366901219e+190,
             1.0611502503268624e+190, 7.696203373463812e+190, -4.3836527711861254e-189, 1.1641687601891253e+163)),
    (False, (6.9540994841846431e+296, -2.4617462363986019e+175, 8.8549318880154024e-259, 2.6467560710083819e+294,
             1.4442829471731402e+294, 2.5587053441205216e+294, -3.0992435560199201e+58, 5.4727767854878071e+141)),
    (True, (5.7943338708391769e+235, -2.8831242376612387e+51, -2.7930798479345119e-296, 7.8481698733754156e+281,
            3.4913013699003569e+281, 4.1149069338976698e+281, 3.8783730086284709e-142, 2.8308792245297234e+55)),
    (True, (3.4923219384624511e+243, -2.5263680251913421e-266, 2.4910609463611598e-96, 5.1996938883577547e+225,
            2.8813885438272683e+225, 5.1996938883577547e+225, -8.1771766504735106e+175, -1.5151047744949455e+96)),
]:
    s, x, y, T, A, B, c, d = map(mpf, (s, x, y, T, A, B, c, d))
    C, D = (c - x) / (s * sqrt(T)), (c + d * T - y) / (s * sqrt(T))
    uA, uB = A / (T - A), (B / (T - B) if B < T else inf)
    P, Q = exact.line(uA, uB, -C, -D) if lower else exact.line(uA, uB, C, D)
    print("bridge of unit s sqrt T = %s: P" % mp.nstr(s * sqrt(T), 5), mp.nstr(P, 25), "Q", mp.nstr(Q, 25))

# 11. A motion below a line parallel to its drift over a far window: W below
# the constant (c - x)/s over [A, B].
mp.dps = 40
c, x, s = mpf(7.8427294056905431e+28), mpf(0.77134388969014778), mpf(0.79361921216340525)
P, Q = exact.line(mpf(2.7212536374924533e+56), mpf(2.7212536374924532e+57), (c - x) / s, 0)
print("motion below a line parallel to its drift: P", mp.nstr(P, 25), "Q", mp.nstr(Q, 25))

# A line falling to within 2.6E-24 of the mean path at B over a window
# [2.8E-288, 8.8E-29] from a start 6.5E-8 below it (General.EarlyStartsAndFarLines):
# the distance at B decides, (c - x) + (d - m) B over s sqrt(B) = 1.4E-5 sd. In
# the time of W the start A is 1.7E-144 sd of W(A) against the line's 3.3E-3
# there, so [A, B] is [0, B] to far below 1E-100: exact.line(0, B, C, D). The
# bridge to y at T is the line (c - x)/(s sqrt T) + (c + d T - y)/(s sqrt T) u
# over [0, B/(T - B)].
mp.dps = 100
A, B = mpf(2.772179094478224e-288), mpf(8.8209921406002292e-29)
c, d = mpf(1.0203539402557543e-05), mpf(-7.3640705280538496e20)
s, x = mpf(1.9464442139432964e-05), mpf(1.0138580994306754e-05)
P, Q = exact.line(0, B, (c - x) / s, d / s)
print("a line falling to the mean path at B: P", mp.nstr(P, 25), "Q", mp.nstr(Q, 25))
mp.dps = 100
y, T = mpf(2.5e-05), mpf(3)
P, Q = exact.line(0, B / (T - B), (c - x) / (s * sqrt(T)), (c + d * T - y) / (s * sqrt(T)))
print("the bridge's line falling to its mean path at B: P", mp.nstr(P, 25), "Q", mp.nstr(Q, 25))

# Small P of late one-sided windows (OneSided.SmallPOfLateWindows): levels above
# the start (the angle integral), falling lines by the parts of P (the line
# ending below the start, a long window), and two that still integrate (the
# parts lose 305 times; a start 16 sd below). exact.line: the bivariate normal
# form at the working precision that keeps the digits.
for case in [(1, 2, -20, 0), (1, 2, -3, 0), (1, 1.00000001, -3, 0), (1, 1000, -30, 0), (1, 2, 1, -2),
             (1, 2, -1, 0.3), (3.9420312831275468, 2549.2827269088862, 13.768609362552732, -0.05985962369872967),
             (1, 2, -3, -1), (1, 2, -15.5, -0.5)]:
    P, Q = exact.line(*case)
    print("late small P", case, ": P", mp.nstr(P, 20), "Q", mp.nstr(Q, 20))

# 12. Inputs below the normal range (OneSided.InputsBelowTheNormalRange).
mp.dps = 40
A, B = mpf(0.066883822654363989), mpf(0.070038199423909667)
print("bridge below 1.5E-322: P", mp.nstr(asin(sqrt((A / (1 - A)) / (B / (1 - B)))) / pi, 20))
A, B = mpf(7.4626687398719573e+20), mpf(7.4770802645436046e+20)
print("wiener below 3.1E-312: P", mp.nstr(asin(sqrt(A / B)) / pi, 20))
B = mpf(1.641575943941327e-311)
for C in (mpf(1.9043639621162908e-157), mpf(1.90436396211630e-157)):
    print("wiener2 to a subnormal B, C =", repr(float(C)), ": P", mp.nstr(band_P(C / sqrt(B)), 20))

# 13. Lines decided apart in time (General.LinesDecidedApartInTime): a motion's
# lower line 6.6 sd of W(A) below its start at A = 9.5E-308, falling at
# 2.1E154, beside an upper line 0.8 above falling to 7.6 sd above the mean path
# at B = 5.7E9. The lower line is crossed, if at all, within 5E-305 of A (after
# that it lies 400 and more of its decay lengths 1/|d| below every start within
# 40 sd of W there, and is reached with probability below exp(-800)),
# where W is within 1E-150 of 0 and the upper line out of reach; the upper line
# alone over the rest moves by a relative 1E-150 with such a start. So the
# band's P is the product of the lines' P alone over [A, B] (exact.line, each
# reduced for W) to far below 1E-40, and Q = Q_upper + P_upper Q_lower.
mp.dps = 40
A = mpf(9.4565638986557304e-308)
x, m, s = mpf(1.6373203261964934e-306), mpf(0.00012671500469836337), mpf(1.25)
lc, ld = mpf(3.6456297743407675e-305), mpf(-2.6816587647721913e+154)
uc, ud = mpf(1.0000083208000337), mpf(6.4066644129177771e-146)
for B in (mpf(5694009131.35917), mpf(5694009131.4)):
    Pu, Qu = exact.line(A, B, (uc - x) / s, (ud - m) / s)
    Pl, Ql = exact.line(A, B, -(lc - x) / s, -(ld - m) / s)
    print("lines decided apart in time, B =", mp.nstr(B, 17), ": P", mp.nstr(Pu * Pl, 25),
          "Q", mp.nstr(Qu + Pu * Ql, 25))
# Two of the same family at ordinary scales, each line alone by the integral
# over W(A) of its crossing probability from there (exact.line's bivariate
# normal form loses its precision at slopes of 2E23).
def below_line_late(c, d, A, B):
    T = B - A
    sA, sT, h = sqrt(A), sqrt(T), c + d * A
    normal = lambda v: mpf(0) if v < -1e6 else (mpf(1) if v > 1e6 else ncdf(v))
    cross = lambda b: normal((-b - d * T) / sT) + exp(-2 * d * b) * normal((-b + d * T) / sT)
    H = h / sA
    cuts = mp.linspace(-60 if H > -60 else H - 60, min(H, 60), 81)
    Q = normal(-H) + mp.quad(lambda z: exp(-z * z / 2) / sqrt(2 * pi) * cross(h - z * sA), cuts)
    return 1 - Q, Q


for c1, d1, c2, d2, A, B in [
        (6.346813404542514e-16, -2.178370404589052e+23, 3.1800050722220945, 0.54373352631012972,
         2.9145638214820104e-39, 0.31698563998181006),
        (1.2222848912478559e-13, -2.9971388079082367e+20, 2.892016138455189, 0.78457964344259534,
         4.0789487712668879e-34, 3.5441563729825094)]:
    c1, d1, c2, d2, A, B = map(mpf, (c1, d1, c2, d2, A, B))
    Pu, Qu = below_line_late(c2, d2, A, B)
    Pl, Ql = below_line_late(-c1, -d1, A, B)
    print("lines decided apart in time, ordinary scales: P", mp.nstr(Pu * Pl, 25), "Q", mp.nstr(Qu + Pu * Ql, 25))


# 14. A bridge between two steep lines over a window [A, 3.5E-12] from A = 2.8E-17,
# its upper line starting at the start (General.LineFromTheStartAtATinyStart):
# the band in W's time, make_general_cases.general from the doubles as given,
# at A and at its upper neighbour (a level rounded to its ulp at 36.66 made Q
# jump by 5.5E-7 between them).
import math  # noqa: E402

import make_general_cases  # noqa: E402

for A in (2.837434860645975e-17, math.nextafter(2.837434860645975e-17, 1.0)):
    P, Q = make_general_cases.general(
        (True, 0.0, 2.6091783627030583, 36.66045392440784, 36.66045392440784, 176.72456069764436,
         (36.648656061022777, 341936164.03766561), (36.66045392440784, 525678133.99888939), A,
         3.5457329945314995e-12))
    print("bridge band from a line at its start, A =", repr(A), ": P", mp.nstr(P, 25), "Q", mp.nstr(Q, 25))
