#!/usr/bin/python3
"""Exact densities and distribution functions F of the diffusion model with
two inter-trial variabilities at once (sv with sw, sv with st0, sw with st0)
and all three, 30 digits, each row by two independent methods that must
agree to 1E-22 relative where both apply.

Lower response (the upper one is the lower one with v -> -v, w -> 1 - w);
start x a with x uniform on [w1, w2] = w -+ sw/2, decision time
tau = t - T0 with T0 uniform on [t0, t0 + st0], so tau on [lo, hi] =
[t - t0 - st0, t - t0], drift nu ~ N(v, sv^2).

Method E (eigenfunctions): for one drift nu every average over the start and
the decision time is elementary term by term,
  S(tau; x, nu) = (pi/a^2) sum_k k sin(k pi x) e^(-nu a x) e^(-l_k tau)/l_k,
  l_k = nu^2/2 + k^2 pi^2/(2 a^2),
  (1/sw) int e^(-nu a x) sin(k pi x) dx = [e^(b x)(b sin(k pi x) - k pi cos(k pi x))/(b^2 + k^2 pi^2)]/sw,
  b = -nu a, total(x, nu) = expm1(2 nu a (1 - x))/expm1(2 nu a) averaged likewise,
  the density f = -dS/dtau, the window's density (S(lo) - S(hi))/st0 and
  F = total - (1/st0) int_lo^hi S (e^(-l lo) - e^(-l hi))/l per term;
the drift's normal mixture is then mpmath's one quadrature over nu. Used
where lo/a^2 >= 0.02 (the series converge fast) and the window is not cut
at 0.

Method I (images; the value of rows that method E does not serve): the drift's mixture in closed form term by term, since
E e^(c nu) Phi(p + q nu) = e^(c v + c^2 sv^2/2) Phi((p + q (v + c sv^2))/sqrt(1 + q^2 sv^2))
turns each image of F,
  sign(r) e^(2 nu k a) [Phi(-(R + sign(r) nu tau)/sqrt tau) + e^(-2 nu r) Phi(-(R - sign(r) nu tau)/sqrt tau)],
  r = x a + 2 k a, R = |r|,
into normal integrals; the window's density is (F(hi) - F(lo))/st0 (F(lo) = 0
where the window is cut at 0), and the averages over x and over tau for F
are mpmath's Gauss-Legendre quadrature (degrees raised until two agree),
the density's over x likewise. The density with sv and sw alone is the
closed form in sv (make_first_passage_cases.pdf_drift) averaged over x.

Writes first_passage_combined.h next to this script.
Run: /usr/bin/python3 make_first_passage_combined.py   (JOBS=4 processes)
"""
import multiprocessing
import os

import mpmath as mp

from make_first_passage_cases import open_table, pdf_drift, write_table
from make_first_passage_gradients import with_nan

DPS = 34
AGREE = mp.mpf(10)**-22

# (a, v, w, t0, sv, sw, st0) and the decision times u = (t - t0 - st0)/a^2
# (negative: a window cut at 0, some trials' decisions not begun at t).
MODELS = (
    ((1.0, 0.5, 0.45, 0.25, 0.0, 0.1, 0.1), (0.3,)),
    ((1.25, 1.0, 0.625, 0.25, 0.75, 0.25, 0.0), (0.3,)),
    ((1.25, -1.0, 0.375, 0.25, 0.75, 0.0, 0.125), (0.3,)),
    # sv with sw
    ((1.0, 0.5, 0.5, 0.3, 1.0, 0.2, 0.0), (0.03, 0.3, 2.0)),
    ((2.0, -2.5, 0.3, 0.1, 2.0, 0.4, 0.0), (0.05, 1.0, 5.0)),
    ((0.8, 3.0, 0.7, 0.2, 0.5, 0.1, 0.0), (0.1, 0.5)),
    # sv with st0
    ((1.0, 0.5, 0.5, 0.3, 1.0, 0.0, 0.2), (0.03, 0.3, 2.0, -0.1)),
    ((2.0, -2.5, 0.3, 0.1, 2.0, 0.0, 0.5), (0.05, 1.0, 5.0)),
    ((0.8, 3.0, 0.7, 0.2, 0.5, 0.0, 0.05), (0.1, 0.5)),
    # sw with st0
    ((1.0, 0.5, 0.5, 0.3, 0.0, 0.2, 0.2), (0.03, 0.3, 2.0, -0.1)),
    ((2.0, -2.5, 0.3, 0.1, 0.0, 0.4, 0.5), (0.05, 1.0, 5.0)),
    ((0.8, 3.0, 0.7, 0.2, 0.0, 0.1, 0.05), (0.1, 0.5)),
    # all three
    ((1.0, 0.5, 0.5, 0.3, 1.0, 0.2, 0.2), (0.03, 0.3, 2.0, -0.1)),
    ((2.0, -2.5, 0.3, 0.1, 2.0, 0.4, 0.5), (0.05, 1.0, 5.0)),
    ((0.8, 3.0, 0.7, 0.2, 0.5, 0.1, 0.05), (0.1, 0.5)),
    ((1.5, 1.0, 0.6, 0.25, 1.5, 0.3, 0.3), (0.2, 1.0)),
)


class Model:
    """The lower response's model with every input exact."""

    def __init__(self, a, v, w, t0, sv, sw, st0, t, side):
        a, v, w, t0, sv, sw, st0, t = (mp.mpf(y) for y in (a, v, w, t0, sv, sw, st0, t))
        if side:
            v, w = -v, 1 - w
        self.a, self.v, self.w, self.sv, self.sw, self.st0 = a, v, w, sv, sw, st0
        self.hi = t - t0
        self.lo = self.hi - st0
        self.cut = st0 > 0 and self.lo <= 0
        if self.cut:
            self.lo = mp.mpf(0)
        self.w1, self.w2 = w - sw / 2, w + sw / 2


# Method E ------------------------------------------------------------------

def start_sine(m, nu, k):
    """The average of e^(-nu a x) sin(k pi x) over the start."""
    b, c = -nu * m.a, k * mp.pi
    if m.sw == 0:
        return mp.exp(b * m.w) * mp.sin(c * m.w)
    G = lambda x: mp.exp(b * x) * (b * mp.sin(c * x) - c * mp.cos(c * x)) / (b * b + c * c)
    return (G(m.w2) - G(m.w1)) / m.sw


def start_total(m, nu):
    """The average of P{lower | x, nu} over the start."""
    if nu == 0:
        return 1 - m.w
    e = 2 * nu * m.a
    if m.sw == 0:
        return mp.expm1(e * (1 - m.w)) / mp.expm1(e)
    # the bracket cancels to about e (1 - w) as e -> 0 (the quadrature's
    # nodes crowd towards nu = 0 where it is a breakpoint): digits raised by that loss
    with mp.extradps(max(0, int(-mp.log10(abs(e)))) + 10):
        mean = mp.exp(e * (1 - m.w2)) * mp.expm1(e * m.sw) / (e * m.sw)
        return +((mean - 1) / mp.expm1(e))


def eigen_value(m, of, nu):
    """The density or F for one drift nu, averaged over the start and time."""
    a = m.a
    K = int(mp.sqrt(2 * (DPS + 20) * mp.log(10) / (mp.pi**2 * m.lo / a**2))) + 4
    terms = []
    for k in range(1, K + 1):
        l = nu * nu / 2 + k * k * mp.pi**2 / (2 * a * a)
        if m.st0 == 0:
            time = mp.exp(-l * m.hi) * (1 if of == "pdf" else 1 / l)
        else:
            time = (mp.exp(-l * m.lo) - mp.exp(-l * m.hi)) / (l * m.st0)
            time = time if of == "pdf" else time / l
        terms.append(k * start_sine(m, nu, k) * time)
    s = mp.pi / a**2 * mp.fsum(terms)
    return s if of == "pdf" else start_total(m, nu) - s


def by_eigenfunctions(m, of):
    if m.sv == 0:
        return eigen_value(m, of, m.v)
    g = lambda z: mp.npdf(z) * eigen_value(m, of, m.v + m.sv * z)
    # the terms' factor e^(-nu n - nu^2 tau/2) npdf(z) peaks at z* with spread s,
    # far from 0 where the density is small
    points = {mp.mpf(-4), mp.mpf(0), mp.mpf(4)}
    for tau in (m.lo, m.hi):
        precision = 1 + m.sv**2 * tau
        peak = -m.sv * (m.w * m.a + m.v * tau) / precision
        points |= {peak + d / mp.sqrt(precision) for d in (-8, -2, 0, 2, 8)}
    return mp.quad(g, [-mp.inf] + sorted(points) + [mp.inf])


# Method I ------------------------------------------------------------------

def mixed(c, p, q, v, sv):
    """E e^(c nu) Phi(p + q nu), nu ~ N(v, sv^2)."""
    return mp.exp(c * v + c * c * sv * sv / 2) * mp.ncdf((p + q * (v + c * sv * sv)) / mp.sqrt(1 + q * q * sv * sv))


def image_F(m, x, tau):
    """F of one start x at the decision time tau, mixed over the drift."""
    if tau <= 0:
        return mp.mpf(0)
    a, v, sv = m.a, m.v, m.sv
    n, st = x * a, mp.sqrt(tau)
    # past |k| ~ |v| tau/(2a) each image falls as exp(-2 k^2 a^2/tau), whatever sv
    K = int((mp.sqrt(2 * (mp.mp.dps + 20) * mp.log(10) * tau) + abs(v) * tau) / (2 * a)) + 8
    terms = []
    for k in range(-K, K + 1):
        r = n + 2 * k * a
        s = 1 if r > 0 else -1
        R = abs(r)
        terms.append(s * (mixed(2 * k * a, -R / st, -s * st, v, sv) + mixed(2 * k * a - 2 * r, -R / st, s * st, v, sv)))
    return mp.fsum(terms)


def over_start(m, g):
    if m.sw == 0:
        return g(m.w)
    return mp.quad(g, [m.w1, m.w2], method="gauss-legendre") / m.sw


def by_images(m, of):
    if of == "pdf" and m.st0 == 0:
        return over_start(m, lambda x: pdf_drift(m.a, m.v, m.sv, x, m.hi))
    if of == "pdf":
        return over_start(m, lambda x: (image_F(m, x, m.hi) - image_F(m, x, m.lo)) / m.st0)
    if m.st0 == 0:
        return over_start(m, lambda x: image_F(m, x, m.hi))
    # the window's F: cut at 0, the early decision times are graded
    pieces = [m.lo, m.hi] if not m.cut else [m.lo, m.hi / 8, m.hi / 2, m.hi]
    return over_start(m, lambda x: mp.quad(lambda tau: image_F(m, x, tau), pieces,
                                           method="gauss-legendre")) / m.st0


def value(m, of):
    """The exact value, by both methods where both apply (the eigenfunctions'
    then: the images' window density is a difference of two F that cancels
    to the density's size, and takes digits raised by that loss)."""
    with mp.workdps(DPS + 6):
        if m.cut or m.lo / m.a**2 < mp.mpf("0.02"):
            return by_images(m, of), None
        eigen = by_eigenfunctions(m, of)
        loss = int(-mp.log10(abs(eigen) * m.st0)) if of == "pdf" and m.st0 > 0 else 0
        with mp.extradps(max(0, loss)):
            images = by_images(m, of)
        assert abs(eigen - images) <= AGREE * abs(eigen), (of, eigen, images)
        return eigen, abs(eigen - images) / abs(eigen)


def cases():
    out = []
    for model, times in MODELS:
        a, t0, st0 = model[0], model[3], model[6]
        for u in times:
            for side in (0, 1):
                out.append((*model, t0 + st0 + u * a * a, side))
    return out


def row(c):
    mp.mp.dps = DPS
    m = Model(*c)
    (f, df), (F, dF) = value(m, "pdf"), value(m, "cdf")
    print(c, mp.nstr(f, 17), mp.nstr(F, 17), flush=True)
    return [f, F], (df, dF)


def main():
    todo = cases()
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        results = pool.map(row, todo, chunksize=1)
    agreement = [d for _, ds in results for d in ds if d is not None]
    print(f"{len(todo)} rows; the two methods agree to {float(max(agreement)):.1e} "
          f"({len(agreement)} values of {2 * len(todo)} by both)")
    with open_table("first_passage_combined.h", "make_first_passage_combined.py",
                    "exact densities and F of the\n// diffusion model with several variabilities",
                    "first_passage_combined") as h:
        write_table(h, "// The density and F with two or three of sv, sw and st0.\n",
                    "CombinedCase", "a, v, w, t0, sv, sw, st0, t", "density, F",
                    todo, [r for r, _ in results])
    with_nan("first_passage_combined.h", 30)


if __name__ == "__main__":
    main()
