#!/usr/bin/python3
"""Exact first-passage densities and defective distribution functions of the
motion n + v t + W(t) between the levels 0 and a (start n = w a), 40 digits.

Lower level (the upper one is the lower one with v -> -v, w -> 1 - w):
  density, large time  (pi/a^2) exp(-v n - v^2 t/2) sum_k>=1 k sin(k pi w) exp(-k^2 pi^2 t/(2a^2))
  density, small time  (2 pi t^3)^-1/2 sum_k r_k exp(-v n - v^2 t/2 - r_k^2/(2t)),  r_k = n + 2 k a
  S(t) = int_t^inf f   (pi/a^2) exp(-v n) sum_k k sin(k pi w) exp(-l_k t)/l_k,  l_k = v^2/2 + k^2 pi^2/(2a^2)
  F(t) = int_0^t f     sum_k sign(r_k) e^(2 v k a) [Phi(-(|r| + s v t)/sqrt t) + e^(-2 v r) Phi(-(|r| - s v t)/sqrt t)]
  total                (exp(2 v (a - n)) - 1)/(exp(2 v a) - 1)
The two density series are summed at a working precision raised by the
cancellation of each (the largest term against the sum) and must agree
where both converge; F from the images and S from the eigenfunctions must
add up to the total; for a few rows the density is integrated by mpmath's
quadrature and compared with F. Every input is the exact value of its double.

Writes first_passage_cases.h next to this script.
Run: /usr/bin/python3 make_first_passage_cases.py
"""
import os
import multiprocessing

import mpmath as mp

DIGITS = 40


def cancelling_sum(terms_of):
    """Sum terms_of() (a list) at a precision raised until the cancellation
    leaves DIGITS + 10 digits (above the caller's precision, which mpmath's
    differentiation raises)."""
    dps = max(60, mp.mp.dps + 20)
    while True:
        with mp.workdps(dps):
            terms = terms_of()
            s = mp.fsum(terms)
            big = max(abs(x) for x in terms)
            if s != 0 and mp.log10(big / abs(s)) + DIGITS + 10 < dps:
                return +s
        dps *= 2
        if dps > 4000:
            raise RuntimeError("precision")


def density_large(a, v, w, t):
    u = t / a**2
    K = int(mp.sqrt(2 * (DIGITS + 30) * mp.log(10) / (mp.pi**2 * u))) + 3
    terms = lambda: [k * mp.sinpi(k * w) * mp.exp(-(k * k - 1) * mp.pi**2 * u / 2) for k in range(1, K + 1)]
    s = cancelling_sum(terms)
    return mp.pi / a**2 * mp.exp(-v * w * a - v * v * t / 2 - mp.pi**2 * u / 2) * s


def density_small(a, v, w, t):
    u = t / a**2
    K = int(mp.sqrt((DIGITS + 30) * mp.log(10) * u / 2)) + 3
    n = w * a
    terms = lambda: [(n + 2 * k * a) * mp.exp(-((n + 2 * k * a)**2 - n * n) / (2 * t)) for k in range(-K, K + 1)]
    s = cancelling_sum(terms)
    return mp.exp(-(n + v * t)**2 / (2 * t)) / mp.sqrt(2 * mp.pi * t**3) * s


def total(a, v, w):
    if v == 0:
        return 1 - w
    return mp.expm1(2 * v * (1 - w) * a) / mp.expm1(2 * v * a)


def survival(a, v, w, t):
    u = t / a**2
    K = int(mp.sqrt(2 * (DIGITS + 30) * mp.log(10) / (mp.pi**2 * u))) + 3
    lam = lambda k: v * v / 2 + k * k * mp.pi**2 / (2 * a * a)
    terms = lambda: [k * mp.sinpi(k * w) * mp.exp(-(lam(k) - lam(1)) * t) / lam(k) for k in range(1, K + 1)]
    s = cancelling_sum(terms)
    return mp.pi / a**2 * mp.exp(-v * w * a - lam(1) * t) * s


def distribution(a, v, w, t):
    u = t / a**2
    K = int(mp.sqrt((DIGITS + 30) * mp.log(10) * u / 2)) + 3 + int(abs(v) * t / a)
    n = w * a
    st = mp.sqrt(t)

    def term(k):
        r = n + 2 * k * a
        s = 1 if r > 0 else -1
        R = abs(r)
        return s * mp.exp(2 * v * k * a) * (mp.ncdf(-(R + s * v * t) / st) + mp.exp(-2 * v * r) * mp.ncdf(-(R - s * v * t) / st))
    return cancelling_sum(lambda: [term(k) for k in range(-K, K + 1)])


def row(case):
    a, v, w, t = (mp.mpf(x) for x in case)
    mp.mp.dps = 60
    u = t / a**2
    # the density: the images below u = 1, the eigenfunctions above; both in between
    d = density_small(a, v, w, t) if u < 1 else density_large(a, v, w, t)
    if mp.mpf('0.02') <= u <= 4:
        other = density_large(a, v, w, t) if u < 1 else density_small(a, v, w, t)
        assert abs(other - d) <= abs(d) * mp.mpf(10)**-DIGITS, (case, d, other)
    T = total(a, v, w)
    S = survival(a, v, w, t) if u >= mp.mpf('0.01') else None
    F = distribution(a, v, w, t) if u <= 2 else None
    if S is None:
        S = T - F
    if F is None:
        F = T - S
    assert abs(F + S - T) <= T * mp.mpf(10)**-(DIGITS + 2), (case, F, S, T)
    return d, mp.log(d), F, S, T


def integral_check():
    mp.mp.dps = 30
    for a, v, w, t in ((1.0, 0.5, 0.3, 0.4), (2.0, -1.5, 0.99, 3.0), (1.5, 3.0, 0.01, 0.05)):
        a, v, w, t = (mp.mpf(x) for x in (a, v, w, t))
        f = lambda s: density_small(a, v, w, s) if s / a**2 < 1 else density_large(a, v, w, s)
        q = mp.quad(f, [0, t / 8, t / 2, t])
        F = distribution(a, v, w, t)
        assert abs(q - F) < mp.mpf(10)**-25 * F, (a, v, w, t, q, F)


def cases():
    out = []
    for a in (1.0, 2.5):
        for v in (0.0, 1.5, -3.0, 20.0, -20.0):
            for w in (0.01, 0.3, 0.5, 0.99):
                for u in (1e-3, 0.01, 0.05, 0.15, 0.25, 0.5, 1.0, 3.0, 10.0, 50.0):
                    out.append((a, v, w, float(u * a * a)))
    # deep tails of the log-density: very short times and a strong drift
    for a, v, w, t in ((1.0, 0.0, 0.5, 1e-6), (1.0, 0.0, 0.99, 1.25e-6), (0.5, 2.0, 0.75, 1e-5),
                       (1.0, 40.0, 0.5, 50.0), (3.0, -7.0, 0.2, 1e-4)):
        out.append((a, v, w, t))
    return out


def side_cases():
    """Both sides of each case: the upper side is the lower one of (a, -v, 1 - w)."""
    out = []
    for a, v, w, t in cases():
        out.append((a, v, w, t, 0))
        out.append((a, v, w, t, 1))
    return out


def evaluate(c):
    a, v, w, t, upper = c
    if upper:
        # the exact 1 - w of the double w
        return row_exact(a, -v, 1 - mp.mpf(w), t)
    return row_exact(a, v, mp.mpf(w), t)


def row_exact(a, v, w, t):
    return row((mp.mpf(a), mp.mpf(v), w, mp.mpf(t)))


def sv_density(a, v, sv, w, t0, t):
    """The lower level's density with the drift N(v, sv^2) per trial, after a
    non-decision time t0: the closed form, checked against mpmath's
    quadrature over the drift."""
    a, v, sv, w, t0, t = (mp.mpf(x) for x in (a, v, sv, w, t0, t))
    mp.mp.dps = 60
    s = t - t0
    n = w * a
    f0 = density_small(a, 0, w, s) if s / a**2 < 1 else density_large(a, 0, w, s)
    closed = f0 * mp.exp((sv**2 * n**2 - 2 * v * n - v**2 * s) / (2 * (1 + sv**2 * s))) / mp.sqrt(1 + sv**2 * s)
    with mp.workdps(30):
        # (mpmath's quadrature stops on an absolute error: the density's factor is kept outside)
        g = lambda nu: mp.npdf(nu, v, sv) * mp.exp(-nu * n - nu**2 * s / 2)
        c, h = (v - sv**2 * n) / (1 + sv**2 * s), sv / mp.sqrt(1 + sv**2 * s)  # the weight's centre, spread
        q = f0 * mp.quad(g, [c - 16 * h, c - 4 * h, c, c + 4 * h, c + 16 * h])
    assert abs(q - closed) < mp.mpf(10)**-25 * closed, (a, v, sv, w, t0, t, q, closed)
    return closed, mp.log(closed)


def sv_cases():
    """(a, v, sv, w, t0, t, upper); the upper side is the lower one with v -> -v, w -> 1 - w."""
    out = []
    for a, v, sv, w, t0 in ((1.0, 0.5, 1.0, 0.5, 0.0), (2.0, -1.5, 0.25, 0.3, 0.25), (1.5, 3.0, 2.0, 0.01, 0.125),
                            (1.0, -20.0, 4.0, 0.99, 0.0)):
        for u in (1e-3, 0.05, 0.3, 2.0, 20.0):
            for upper in (0, 1):
                out.append((a, v, sv, w, t0, t0 + u * a * a, upper))
    return out


def sv_row(c):
    a, v, sv, w, t0, t, upper = c
    if upper:
        return sv_density(a, -v, sv, 1 - mp.mpf(w), t0, t)
    return sv_density(a, v, sv, w, t0, t)


def log_model(side, a, v, w, t0, sv, t, small):
    """log density of a response of the model with drift N(v, sv^2), closed form
    (the series chosen once for all the points of a differentiation)."""
    if side:
        v, w = -v, 1 - w
    s = t - t0
    n = w * a
    f0 = density_small(a, 0, w, s) if small else density_large(a, 0, w, s)
    return mp.log(f0) + (sv**2 * n**2 - 2 * v * n - v**2 * s) / (2 * (1 + sv**2 * s)) - mp.log1p(sv**2 * s) / 2


def gradient_row(c):
    """The gradient in (a, v, w, t0, sv) by mpmath's numerical differentiation
    of the exact log-density at 60 digits."""
    a, v, w, t0, sv, t, side = c
    mp.mp.dps = 60
    x = [mp.mpf(y) for y in (a, v, w, t0, sv)]
    small = (mp.mpf(t) - x[3]) / x[0]**2 < 1
    out = []
    for i in range(5):
        def g(y, i=i):
            z = list(x)
            z[i] = y
            return log_model(side, *z, mp.mpf(t), small)
        out.append(mp.diff(g, x[i]))
    return out


def gradient_cases():
    out = []
    for a, v, w, t0, sv in ((1.0, 0.5, 0.5, 0.0, 0.0), (2.0, -1.5, 0.3, 0.25, 0.5), (1.5, 3.0, 0.01, 0.125, 2.0),
                            (1.0, -20.0, 0.99, 0.0, 1.0), (0.75, 1.0, 0.75, 0.5, 0.25)):
        for u in (1e-3, 0.05, 0.19, 0.21, 1.0, 10.0):
            for side in (0, 1):
                out.append((a, v, w, t0, sv, t0 + u * a * a, side))
    return out


def F_fixed(a, v, w, t):
    """F of the lower level for one drift (images up to u = 2, else total - S)."""
    if t <= 0:
        return mp.mpf(0)
    return distribution(a, v, w, t) if t / a**2 <= 2 else total(a, v, w) - survival(a, v, w, t)


def F_drift(a, v, sv, w, t):
    """F mixed over the drift N(v, sv^2) by quadrature over the drift (the
    engine integrates the mixed density over time instead)."""
    if sv == 0:
        return F_fixed(a, v, w, t)
    return mp.quad(lambda nu: mp.npdf(nu, v, sv) * F_fixed(a, nu, w, t), [v - 10 * sv, v - 3 * sv, v, v + 3 * sv, v + 10 * sv])


def pdf_drift(a, v, sv, w, t):
    if t <= 0:
        return mp.mpf(0)
    f0 = density_small(a, 0, w, t) if t / a**2 < 1 else density_large(a, 0, w, t)
    n = w * a
    return f0 * mp.exp((sv**2 * n**2 - 2 * v * n - v**2 * t) / (2 * (1 + sv**2 * t))) / mp.sqrt(1 + sv**2 * t)


def averaged_row(c):
    """Density and F with uniform start (sw) and non-decision time (st0): the
    start by mpmath's quadrature, the time in closed form through F for the
    density ((F(t - t0) - F(t - t0 - st0))/st0) and by quadrature for F."""
    a, v, w, t0, sv, sw, st0, t, side = c
    mp.mp.dps = 30
    a, v, w, t0, sv, sw, st0, t = (mp.mpf(x) for x in (a, v, w, t0, sv, sw, st0, t))
    if side:
        v, w = -v, 1 - w

    def over_start(g):
        if sw == 0:
            return g(w)
        return mp.quad(g, [w - sw / 2, w, w + sw / 2]) / sw

    def pdf(tau):
        return over_start(lambda x: pdf_drift(a, v, sv, x, tau))

    def cdf(tau):
        return over_start(lambda x: F_drift(a, v, sv, x, tau))

    if st0 == 0:
        return pdf(t - t0), cdf(t - t0)
    hi, lo = t - t0, max(0, t - t0 - st0)
    density = (cdf(hi) - cdf(lo)) / st0
    F = mp.quad(cdf, [lo, lo + (hi - lo) / 4, hi]) / st0
    return density, F


def averaged_cases():
    out = []
    for a, v, w, t0, sv, sw, st0 in ((1.0, 0.5, 0.5, 0.25, 0.0, 0.2, 0.0), (2.0, -1.5, 0.3, 0.25, 0.0, 0.0, 0.1),
                                     (1.5, 2.0, 0.4, 0.125, 1.0, 0.0, 0.0)):
        for u in (0.05, 0.3, 2.0):
            for side in (0, 1):
                out.append((a, v, w, t0, sv, sw, st0, t0 + st0 + u * a * a, side))
    return out


def number(x):
    x = float(x)
    if x == float("-inf"):
        return "-kInf"
    return repr(x)


class open_table:
    """A generated header beside this script: its preamble on entry, the
    namespace's end on exit."""

    def __init__(self, name, script, what, namespace):
        here = os.path.dirname(os.path.abspath(__file__))
        self.h = open(os.path.join(here, name), "w")
        self.namespace = namespace
        self.h.write("// Generated by " + script + ": " + what + " (40 digits).\n"
                     "#pragma once\n\n#include <limits>\n\n#include \"precise/first_passage.h\"\n\n"
                     "namespace bcross::" + namespace + " {\n\n"
                     "inline constexpr double kInf = std::numeric_limits<double>::infinity();\n\n")

    def __enter__(self):
        return self.h

    def __exit__(self, *args):
        self.h.write("}  // namespace bcross::" + self.namespace + "\n")
        self.h.close()


def write_table(h, comment, struct, inputs, results, cases, values):
    """A row type (the inputs, the side last in each case, the exact results)
    and its array k<struct>s; a result with brackets is an array."""
    h.write(comment + "struct " + struct + " {\n  double " + inputs + ";\n  Exit side;\n  double " + results
            + ";\n};\n\ninline const " + struct + " k" + struct + "s[] = {\n")
    for case, vals in zip(cases, values):
        out = ", ".join(number(x) for x in vals)
        h.write("    {" + ", ".join(repr(float(x)) for x in case[:-1]) + ", "
                + ("Exit::upper" if case[-1] else "Exit::lower") + ", "
                + ("{" + out + "}" if "[" in results else out) + "},\n")
    h.write("};\n\n")


def main():
    integral_check()
    todo = side_cases()
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        values = pool.map(evaluate, todo, chunksize=4)
        sv = pool.map(sv_row, sv_cases(), chunksize=2)
        grads = pool.map(gradient_row, gradient_cases(), chunksize=2)
        averaged = pool.map(averaged_row, averaged_cases(), chunksize=1)
    with open_table("first_passage_cases.h", "make_first_passage_cases.py",
                    "exact first-passage densities and\n// defective distribution functions between the levels 0 and a",
                    "first_passage_reference") as h:
        write_table(h, "", "Case", "a, v, w, t", "density, log_density, F, S, total", todo, values)
        write_table(h, "// The diffusion model with a normal drift N(v, sv^2) and a non-decision time t0.\n",
                    "DriftCase", "a, v, sv, w, t0, t", "density, log_density", sv_cases(), sv)
        write_table(h, "// The gradient of the model's log-density in (a, v, w, t0, sv).\n",
                    "GradientCase", "a, v, w, t0, sv, t", "gradient[5]", gradient_cases(), grads)
        write_table(h, "// The density and F of the model with a uniform start and non-decision time.\n",
                    "AveragedCase", "a, v, w, t0, sv, sw, st0, t", "density, F", averaged_cases(), averaged)


if __name__ == "__main__":
    main()
