#!/usr/bin/python3
"""Exact values (40 digits, mpmath) for regions of the two-sided kinds and of
bands of the general process where the engine once fell short of 1E-12: the
windows mapped from the bridge's time, short windows at tiny starts, bands
that nearly close, steep lines, far tails. The kinds' bands between two lines
are taken to the Wiener process here in 40 digits from the double inputs (the
bridge's window [A/(1 - A), B/(1 - B)] included), then as in
make_two_lines_cases.py; the general problems as in make_general_cases.py.

Writes two_sided_regions.h next to this script.
Run: /usr/bin/python3 make_two_sided_regions.py
"""
import math
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_general_cases as general  # noqa: E402
import make_two_lines_cases as band  # noqa: E402

mp = band.mp

# (region, kind, A, B, C, D)
KINDS = [
    ("bridge2 over short late windows", "bridge2", 0.7517888791596243, 0.7517888791596323,
     3.2515270559906444e-08, 0.0),
    ("bridge2 over short late windows", "bridge2", 0.3, 0.30000000003, 1.0, 0.0),
    ("bridge2 over short late windows", "bridge2", 0.3, 0.30000000000003, 1.0, 0.0),
    ("bridge2 over short late windows", "bridge2", 0.9, 0.9000000000009, 0.3, 0.0),
    ("bridge2 over short late windows", "bridge2", 0.05, 0.05000000005, 2.1e-4, 0.0),
    ("bridge2 over short late windows", "bridge2", 0.36480718851089544, 0.36480718851089605,
     0.0078125298041344937, 0.0),
    ("bridge2 over short late windows", "bridge2", 0.70563626216949804, 0.70563626216949815,
     0.44940137701416494, 0.0),
    ("bridge2 from 0 to a B just below 1", "bridge2", 0.0, 0.9999999992197134, 0.046263133145442475, 0.0),
    ("bridge2 from 0 to a B just below 1", "bridge2", 0.0, 1 - 1e-12, 0.046263133145442475, 0.0),
    ("bridge2 from 0 to a B just below 1", "bridge2", 0.0, 1 - 1e-14, 0.5, 0.0),
    ("bridge2 from 0 to a B just below 1", "bridge2", 0.0, 1 - 1e-12, 1.0, 0.0),
    ("line2 over short windows at tiny starts", "line2", 4.50015731777076e-06, 4.5001573177708845e-06,
     8.328072274278727e-06, -1.8506131684665885),
    ("line2 over short windows at tiny starts", "line2", 1e-6, 1.00000000000005e-6, 1.00003e-6, -1.0),
    ("steep lines from time 0", "line2", 0.0, 40.27158667346842, 450.15886247146045, -11.177643784572632),
    ("steep lines from time 0", "line2", 0.0, 10.0, 100.0, -9.99),
    ("steep lines from time 0", "line2", 0.0, 1.0, 37.0, -36.95),
    ("late windows in the far tail", "wiener2", 0.09289690803544441, 59.73669072371092, 265.7674836079748, 0.0),
    ("late windows in the far tail", "wiener2", 1.0, 30.0, 180.0, 0.0),
    ("late windows in the far tail", "bridge2", 0.05, 0.6, 17.0, 0.0),
    ("late windows in the far tail", "bridge2", 0.3, 0.9, 16.5, 0.0),
    ("bands opening just before a late start", "line2", 1e-5, 2e-5, -1.0, 100000.01),
    ("bands opening just before a late start", "line2", 1.0, 1.5, -1.0, 1.02),
]

# (what went wrong, (pinned, drift, scale, start, end, horizon, lower, upper, A, B))
GENERAL = [
    ("a pinned band over a window of 4E-17: Q 1.8E-10 above twice its line's",
     (True, 0.0, 0.099440347576065458, 0.0, 0.0, 0.031332144850171273, (-0.020805299616818151, 0.0),
      (0.020805299616818151, 0.0), 0.0060208159347833684, 0.0060208159347834109)),
    ("a bridge band beside c = 0, nearly parallel lines: 124",
     (True, 0.0, 1.0, 0.0, 0.0, 1.0, (-0.75, 0.5), (4.2169650342858224e-10, -0.25), 0.25, 0.75)),
    ("the bridge over its whole span 1.4E-10 below the upper level",
     (True, 0.0, 0.16879015559604188, 0.0, 0.0, 64.94196835722633, (-3.6365007831723988, 0.0),
      (1.3594927836248389e-10, 0.0), 0.0, 64.94196835722633)),
    ("a steep line ending 3.2E184 below the pinned end: P 1 (its end distance in two roundings)",
     (True, 0.0, 0.43063320100947805, 0.39319264142789495, -21.580958048154901, 685.14265665668825,
      None, (8.0681995943542203e+200, -1.1775941135711595e+198), 0.0, 685.14265665668825)),
    ("a line of slope -7.7E16 sweeping down from 2.1E11 towards the bridge: Q 20% off",
     (True, 0.0, 0.9687380139076206, 0.040560349142575849, 0.040560349142575849, 0.028568633352767055,
      (0.036247615178335295, 1157.2500303916258), (214375756818.85217, -76612716227914848), 0.0,
      2.7981746030391101e-06)),
    ("one line rising 7.5 (0.24 sd of W(A)) within a window of 9.4E-8: Q 4.3E-5 off",
     (False, -2.5064910743990021, 22.655463817647739, 0.0, 0.0, 1.0, (-1803718852087.4822, 1812104278.855701),
      None, 995.37254596164507, 995.37254605584974)),
    ("one line rising 4.2 (0.52 sd of W(A)) within a window of 4.2E-7: Q 1.4E-5 off",
     (False, 0.00670501595501763, 0.10908159823960567, 0.0, 0.0, 1.0, (-72533384.158234417, 1108130.4329459164),
      None, 65.455638109575858, 65.45563852512764)),
    ("a lower line falling away at 6E8 beside a falling upper one: Q2 4.9E-7 above the upper line's",
     (False, -0.17417954859282667, 0.023885687917605761, 0.0, 0.0, 1.0, (-0.050036625529516807, -14083493.69966672),
      (0.22947334539839637, -0.19029703517567301), 0.0, 6.228947144446809)),
    ("a steep lower line sweeping the band within a short late window",
     (False, -0.085433359728923061, 1.5869866544243183, 0.84781658643770563, 0.0, 1.0,
      (-46031491336.72097, 713201783.56865907), (36.999092819915404, 0.0), 64.542030381427821,
      64.542030571837572)),
]


class QuadratureBand(band.Band):
    """The band with each eigenfunction's sine moment by quadrature: for
    nearly parallel lines of a narrow band (alpha near 0) the closed form's
    error functions cancel beyond any guard digits."""

    def sine_moment(self, k):
        mid = (self.c1 + self.c2) / 2
        return mp.quad(lambda v: mp.sin(k * (v - self.c1)) * mp.exp(self.log_g(v)), [self.c1, mid, self.c2])


def narrow_late(A, B, C, D):
    """A symmetric band narrow against W(A) over a late window: the integral
    over the start of its density times the eigenfunction sum, scaled to its
    middle value (mpmath's quadrature stops on an absolute error)."""
    hi = C + D * A
    lo, T = -hi, B - A
    f = lambda x: mp.npdf(x, 0, mp.sqrt(A)) * QuadratureBand(x, lo, -D, hi, D, T).eigen()[0]
    scale = f(mp.mpf(0))
    P = scale * mp.quad(lambda x: f(x) / scale, mp.linspace(lo, hi, 9), method="gauss-legendre")
    return P, 1 - P


def kind_exact(row):
    mp.mp.dps = band.DIGITS
    kind, A, B, C, D = row[1:]
    A, B, C, D = (mp.mpf(v) for v in (A, B, C, D))
    if row[0] == "line2 over short windows at tiny starts":
        return narrow_late(A, B, C, D)
    if kind == "bridge2":  # |X(t)| < C is |W(s)| < C (1 + s) over [A/(1 - A), B/(1 - B)]
        s1 = band.INF if B == 1 else B / (1 - B)
        return band.two_lines(-C, -C, C, C, A / (1 - A), s1)
    return band.two_lines(-C, -D, C, D, A, B)


def general_exact(row):
    return general.general(row[1])


def exact(item):
    which, row = item
    return kind_exact(row) if which == "kind" else general_exact(row)


def main():
    todo = [("kind", r) for r in KINDS] + [("general", r) for r in GENERAL]
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        values = pool.map(exact, todo, chunksize=1)
    here = os.path.dirname(os.path.abspath(__file__))
    kinds, rest = values[:len(KINDS)], values[len(KINDS):]
    with open(os.path.join(here, "two_sided_regions.h"), "w") as h:
        h.write("// Generated by make_two_sided_regions.py: exact probabilities (40 digits,\n"
                "// mpmath) of two-sided kinds and of bands of the general process, by region.\n"
                "#pragma once\n\n#include \"precise/reference/general_cases.h\"\n\n"
                "namespace bcross::two_sided_reference {\n\n"
                "using general_reference::kInf;\nusing general_reference::kNoLine;\n\n"
                "struct KindCase {\n  const char* region;\n  const char* kind;\n"
                "  double A, B, C, D;\n  double P, Q;\n};\n\n"
                "inline constexpr KindCase kKinds[] = {\n")
        for row, (P, Q) in zip(KINDS, kinds):
            args = ", ".join(band.number(v) for v in row[2:])
            h.write(f"    {{\"{row[0]}\", \"{row[1]}\", {args}, {band.number(P)}, {band.number(Q)}}},\n")
        h.write("};\n\n// General problems (what went wrong, then the case)\n"
                "inline const general_reference::Case kGeneral[] = {\n")
        for (what, c), (P, Q) in zip(GENERAL, rest):
            pinned, m, s, x, y, T, lower, upper, A, B = c
            h.write(f"    // {what}\n")
            h.write(f"    {{{'true' if pinned else 'false'}, {general.number(m)}, {general.number(s)}, "
                    f"{general.number(x)}, {general.number(y)}, {general.number(T)}, {general.line(lower)}, "
                    f"{general.line(upper)}, {general.number(A)}, {general.number(B)}, {band.number(P)}, "
                    f"{band.number(Q)}}},\n")
        h.write("};\n\n}  // namespace bcross::two_sided_reference\n")


if __name__ == "__main__":
    main()
