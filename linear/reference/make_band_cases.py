#!/usr/bin/env python3
"""Exact probabilities of the symmetric linear band, for the series tests.

For a standard Wiener process started at x0 the probability

    P(x0; C, D, T) = P{ -(C + D*s) < x0 + W(s) < C + D*s for all s in [0, T] }

is computed at 40 digits in the frame where the band is constant: with
lambda = D/C, tau = s/(1 + lambda*s) and X(tau) = (x0 + W(s))/(1 + lambda*s),
the band becomes -C < X < C on [0, tau_T], tau_T = T/(1 + lambda*T), and X is a
Brownian bridge from x0 to 0 over [0, 1/lambda] (lambda > 0) or a Brownian
motion from x0 with a normal random drift (lambda < 0). Either way its law on
[0, tau_T] is that of a Brownian motion from x0 weighted at the end by

    f(y) = sqrt(1 + lambda*T) * exp(lambda*x0^2/2 - alpha*y^2),
    alpha = lambda*(1 + lambda*T)/2,

so P = integral over (-C, C) of f(y) times the density of the motion killed at
+-C. That density is summed either as its eigenfunction expansion (narrow
bands: terms exp(-n^2 pi^2 tau_T/(8 C^2))) or by images (wide bands), each
image integrated against f in closed form. The two agree to 1E-30 where both
converge (checked below on every run).

GWPS0B(B, C, D) = P(0; C, D, B); GWPSAB(A, B, C, D) = integral of the N(0, A)
density of W(A) = w times P(w; C + A*D, D, B - A) over |w| < C + A*D; WIENER
with the band that the late-window integrand hands it is P(-Y; ...) shifted.

Writes band_cases.h next to this script. Run: python3 make_band_cases.py
"""
import math
import multiprocessing
import os
import struct

import mpmath as mp

DIGITS = 40
TINY = mp.mpf(10) ** -45


def real(x):
    """The float nearest to x (every argument of the tests is a REAL)."""
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def Phi(x):
    return mp.ncdf(x)


def Phi_between(lo, hi):
    """Phi(hi) - Phi(lo) without cancelling in the upper tail."""
    if lo > 0:
        return Phi(-lo) - Phi(-hi)
    return Phi(hi) - Phi(lo)


def band_from(x0, C, D, T, method=None):
    """P(x0; C, D, T); 0 unless the band is open over [0, T] and holds x0."""
    x0, C, D, T = (mp.mpf(v) for v in (x0, C, D, T))
    if not (C > 0 and C + D * T > 0 and abs(x0) < C):
        return mp.mpf(0)
    lam = D / C
    tau = T / (1 + lam * T)
    alpha = lam * (1 + lam * T) / 2
    pref = mp.sqrt(1 + lam * T) * mp.exp(lam * x0 * x0 / 2)
    if method is None:
        method = "eigen" if tau / (C * C) > mp.mpf("0.25") else "images"
    if method == "eigen":
        s = mp.mpf(0)
        n = 1
        while True:
            e = mp.exp(-n * n * mp.pi ** 2 * tau / (8 * C * C))
            if e < TINY:
                break
            k = n * mp.pi / (2 * C)
            H = mp.quad(lambda y: mp.sin(k * (y + C)) * mp.exp(-alpha * y * y), [-C, 0, C])
            s += mp.sin(k * (x0 + C)) * H * e
            n += 1
        return pref * s / C
    # images of the killed kernel: x0 + 4kC (positive), -x0 + 2C + 4kC (negative);
    # N(m, tau) times exp(-alpha y^2) over (-C, C) in closed form.
    g = 1 + 2 * alpha * tau
    sd = mp.sqrt(tau / g)

    def piece(m):
        mu = m / g
        return mp.exp(-alpha * m * m / g) * Phi_between((-C - mu) / sd, (C - mu) / sd)

    s = mp.mpf(0)
    k = 0
    while True:
        t = mp.mpf(0)
        for kk in ([0] if k == 0 else [k, -k]):
            t += piece(x0 + 4 * kk * C) - piece(-x0 + 2 * C + 4 * kk * C)
        s += t
        if abs(t) < TINY and k > 1:
            break
        k += 1
    return pref * s / mp.sqrt(g)


def gwps0b(B, C, D):
    return band_from(0, C, D, B)


def gwpsab(A, B, C, D):
    A, B, C, D = (mp.mpf(v) for v in (A, B, C, D))
    CA = C + A * D
    if not (CA > 0 and C + B * D > 0):
        return mp.mpf(0)
    sA = mp.sqrt(A)
    top = min(CA / sA, mp.mpf(14))  # the normal mass beyond 14 is below 1E-44
    cuts = [v for v in (0, 1, 2, 4, 8) if v < top] + [top]
    return 2 * mp.quad(lambda x: mp.npdf(x) * band_from(sA * x, CA, D, B - A), cuts)


def wiener_shifted(Y, CA, D, T):
    """WIENER(-(CA + Y), -D, CA - Y, D, T): Y + W(s) inside +-(CA + D*s)."""
    return band_from(Y, CA, D, T)


def check():
    """Both sums agree where both converge; the known values come out."""
    for args in [(0.3, 1, 0.5, 1), (0, 1, 0, 1), (0.2, 0.8, -0.3, 1.5), (-0.5, 1, 0.7, 0.4)]:
        e = band_from(*args, method="eigen")
        i = band_from(*args, method="images")
        assert abs(e - i) < mp.mpf(10) ** -30, (args, e, i)
    assert abs(gwps0b(1, 1, 0) - mp.mpf("0.370777429799523905")) < 1e-17
    assert abs(gwps0b(1, 1, 0.5) - mp.mpf("0.63977498816084824")) < 1e-16
    assert abs(gwpsab(1, 2, 1, 0) - mp.mpf("0.172198732345")) < 1e-11


def log_grid(lo, hi, n):
    return [real(lo * (hi / lo) ** (i / (n - 1))) for i in range(n)]


def cases():
    """(routine, arguments) over narrow and wide bands, short and long windows."""
    out = []
    for B in (0.01, 1.0, 100.0):
        for C in log_grid(0.001, 1000.0, 31):
            for D in (0.0, 0.001, 0.01, 0.1, 1.0, 10.0):
                out.append(("GWPS0B", (real(B), C, real(D))))
            for f in (0.3, 0.9, 0.999):  # narrowing to (1 - f)*C at B
                out.append(("GWPS0B", (real(B), C, real(-f * C / B))))
    for A in (0.01, 1.0):
        for dT in (0.01, 1.0, 10.0):
            for C in log_grid(0.001, 100.0, 11):
                for D in (0.0, 0.01, 0.5):
                    out.append(("GWPSAB", (real(A), real(A + dT), C, real(D))))
                out.append(("GWPSAB", (real(A), real(A + dT), C, real(-0.5 * C / (A + dT)))))
    for T in (0.01, 1.0, 100.0):
        for CA in log_grid(0.001 * math.sqrt(T), 10 * math.sqrt(T), 21):
            for frac in (0.0, 0.5, 0.95):
                for D in (0.0, real(0.3 * CA / T), real(-0.5 * CA / T)):
                    Y = real(frac * CA)
                    out.append(("WIENER", (real(-(CA + Y)), real(-D), real(CA - Y), real(D), real(T))))
    return out


def exact(case):
    mp.mp.dps = DIGITS
    name, a = case
    a = [mp.mpf(v) for v in a]
    if name == "GWPS0B":
        return gwps0b(*a)
    if name == "GWPSAB":
        return gwpsab(*a)
    CL, DL, CU, DU, T = a
    return wiener_shifted(-(CU + CL) / 2, (CU - CL) / 2, DU, T)


# The expected completion of a row: 0, or the error number of a late-window
# quadrature that QNG does not accept (124 for GWPSAB), keyed by (routine,
# arguments as REALs). QNG's acceptance in REAL arithmetic is a property of the
# routine, not of the exact value: the entries are recorded from the routine.
# Every row is accepted today.
QUADRATURE_FAILURES = {}
STATUS = "  INTEGER status = 0;  // the expected IER: 0, or a quadrature failure\n"


def number(v):
    return repr(float(v))  # as a double: values below 1E-308 are 0 to any REAL precision


def evaluate(exact, todo):
    """exact(case) for every case, in parallel."""
    with multiprocessing.Pool() as pool:
        return pool.map(exact, todo, chunksize=1)


def write_header(path, script, title, namespace, structs, tables):
    """A header of constexpr case tables: structs is C++ text, tables a list of
    (C++ type, array name, [(arguments, exact value)] or [(arguments, exact
    value, expected status)]); a status other than 0 is written as a third
    field (the struct's default is 0); each row ends with the arguments in
    decimal."""
    with open(path, "w") as h:
        h.write(f"// Generated by {script}: {title}\n"
                "// (40 digits, mpmath), at REAL arguments.\n#pragma once\n\n"
                f'#include "core/core.h"\n\nnamespace {namespace} {{\n\n{structs}\n')
        for kind, array, rows in tables:
            h.write(f"inline constexpr {kind} {array}[] = {{\n")
            for a, v, *status in rows:
                args = ", ".join(float.hex(x) + "f" for x in a)
                code = f", {status[0]}" if status and status[0] else ""
                h.write(f"    {{{{{args}}}, {number(v)}{code}}},  // {', '.join(repr(x) for x in a)}\n")
            h.write("};\n\n")
        h.write(f"}}  // namespace {namespace}\n")


def main():
    mp.mp.dps = DIGITS
    check()
    todo = cases()
    values = evaluate(exact, todo)
    names = ("GWPS0B", 3), ("GWPSAB", 4), ("WIENER", 5)
    structs = "".join(f"struct {n.capitalize()}Case {{\n  REAL x[{w}];\n  double exact;\n{STATUS}}};\n"
                      for n, w in names)
    tables = [(f"{n.capitalize()}Case", f"k{n.capitalize()}Cases",
               [(a, v, QUADRATURE_FAILURES.get((m, a), 0)) for (m, a), v in zip(todo, values) if m == n])
              for n, _ in names]
    here = os.path.dirname(os.path.abspath(__file__))
    write_header(os.path.join(here, "band_cases.h"), "make_band_cases.py",
                 "exact probabilities of the symmetric linear band", "bcross::band_reference",
                 structs, tables)


if __name__ == "__main__":
    main()
