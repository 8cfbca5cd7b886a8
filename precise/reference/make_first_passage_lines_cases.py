#!/usr/bin/python3
"""Exact first-passage densities and defective distribution functions of the
motion X = x + m t + s W(t) between two sloped lines c1 + d1 t < X < c2 + d2 t
(40 digits, mpmath).

In units of the Wiener process the lines are ((c - x) + (d - m) t)/s. The
projective time change tau = t/(1 + lam t), lam = (d2 - d1)/(c2 - c1), and
Y(tau) = W(t)/(1 + lam t) make them parallel, c_i + sigma tau with
sigma = (d1 c2 - d2 c1)/(c2 - c1); Y is a Brownian motion weighted by the
martingale M(tau, y) = sqrt(1 + lam t) exp(-lam (1 + lam t) y^2/2)
(make_two_lines_cases.py), so that the first passage of W through a line at t
has the density
    f_W(t) = f_Y(tau) M(tau, y_hit) / (1 + lam t)^2,
f_Y the first passage of a Brownian motion with drift -sigma between the
constant levels c1 < 0 < c2 (make_first_passage_cases.py), y_hit = c_i + sigma tau.
F and S are mpmath's quadrature of M f_Y over [0, tau] and [tau, end].

check(): F_lower + F_upper against 1 - P of make_two_lines_cases.two_lines,
an independent route (images and eigenfunctions against a Gaussian weight at
the end of the window, no first-passage densities).

Writes first_passage_lines_cases.h next to this script.
Run: /usr/bin/python3 make_first_passage_lines_cases.py
"""
import os
import sys
import multiprocessing

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_first_passage_cases as const  # noqa: E402
import make_two_lines_cases as band  # noqa: E402

DIGITS = 40
INF = float("inf")


class Lines:
    def __init__(self, c1, d1, c2, d2, x, m, s):
        c1, d1, c2, d2, x, m, s = (mp.mpf(v) for v in (c1, d1, c2, d2, x, m, s))
        self.c1, self.d1 = (c1 - x) / s, (d1 - m) / s
        self.c2, self.d2 = (c2 - x) / s, (d2 - m) / s
        self.a = self.c2 - self.c1
        self.lam = (self.d2 - self.d1) / self.a
        self.sigma = (self.d1 * self.c2 - self.d2 * self.c1) / self.a
        # the lines meet at -1/lam where lam < 0; tau ends at 1/lam where lam > 0
        self.end = 1 / self.lam if self.lam > 0 else mp.inf

    def tau(self, t):
        if t == mp.inf or (self.lam < 0 and 1 + self.lam * t <= 0):
            return self.end
        return t / (1 + self.lam * t)

    def f_Y(self, side, tau):
        """First passage of Y (drift -sigma between c1 and c2) through a side, at tau."""
        a, w = self.a, -self.c1 / self.a
        v = -self.sigma
        if side == 1:
            v, w = -v, self.c2 / self.a
        dens = const.density_small if tau / a**2 < 1 else const.density_large
        return dens(a, v, w, tau)

    def weighted(self, side, tau):
        """f_Y(tau) M(tau, y_hit): the density of the first passage in the variable tau."""
        if tau <= 0 or tau >= self.end:
            return mp.mpf(0)
        if 1 - self.lam * tau <= 0:  # tau rounded past the end
            return mp.mpf(0)
        stretch = 1 / (1 - self.lam * tau)  # 1 + lam t
        y = (self.c2 if side else self.c1) + self.sigma * tau
        return self.f_Y(side, tau) * mp.sqrt(stretch) * mp.exp(-self.lam * stretch * y * y / 2)

    def density(self, side, t):
        stretch = 1 + self.lam * t
        if stretch <= 0:
            return mp.mpf(0)
        return self.weighted(side, t / stretch) / stretch**2

    def mass(self, side, lo, hi):
        if hi <= lo:
            return mp.mpf(0)
        if hi == mp.inf:
            hi = lo + 40 * self.a**2
        pts = [lo] + [lo + (hi - lo) * mp.mpf(2) ** -k for k in range(20, -1, -1)]
        if lo > 0:
            pts = [lo] + [min(hi, lo + self.a**2 * mp.mpf(2) ** k) for k in range(-20, 6)] + [hi]
        pts = sorted(set(pts))
        # mpmath's quadrature stops on an absolute error: the integrand is
        # scaled by its largest value at the points
        scale = max(self.weighted(side, u) for u in pts)
        if scale == 0:
            return mp.mpf(0)
        return scale * mp.quad(lambda u: self.weighted(side, u) / scale, pts)


def row(case):
    c1, d1, c2, d2, x, m, s, t, side = case
    mp.mp.dps = 50
    L = Lines(c1, d1, c2, d2, x, m, s)
    t = mp.mpf(t)
    tau = L.tau(t)
    d = L.density(side, t)
    F = L.mass(side, 0, tau)
    S = L.mass(side, tau, L.end)
    return d, (mp.log(d) if d > 0 else -mp.inf), F, S, F + S


def check(case):
    mp.mp.dps = 50
    if True:
        c1, d1, c2, d2, x, m, s, t = case
        L = Lines(c1, d1, c2, d2, x, m, s)
        tau = L.tau(mp.mpf(t))
        Q = L.mass(0, 0, tau) + L.mass(1, 0, tau)
        with mp.workdps(DIGITS):
            P_band, Q_band = band.two_lines(float(L.c1), float(L.d1), float(L.c2), float(L.d2), 0.0, t) \
                if all(float(v) == v for v in (L.c1, L.d1, L.c2, L.d2)) else (None, None)
        if Q_band is not None:
            assert abs(Q - Q_band) <= mp.mpf(10) ** -30 * Q_band, (c1, d1, c2, d2, t, Q, Q_band)


def cases():
    out = []
    lines = ((-1.0, 0.5, 1.5, -0.25), (-0.5, -0.25, 2.0, 0.5), (-2.0, 0.75, 1.0, -0.125),
             (-1.0, -1.0, 1.0, 1.0), (-0.25, 0.0, 3.0, 1.0), (-1.5, 0.25, 0.5, 2.0))
    for c1, d1, c2, d2 in lines:
        for t in (0.01, 0.1, 0.5, 1.0, 2.0, 3.0):
            if c1 + d1 * t >= c2 + d2 * t:
                continue
            for side in (0, 1):
                out.append((c1, d1, c2, d2, 0.0, 0.0, 1.0, t, side))
    # a motion with drift, scale and start
    for t in (0.05, 0.5, 2.0):
        for side in (0, 1):
            out.append((-1.0, 0.5, 2.0, -0.25, 0.25, 0.75, 1.5, t, side))
    # tails: a short time, a start by a line
    for side in (0, 1):
        out.append((-1.0, 0.5, 1.5, -0.25, 0.0, 0.0, 1.0, 0.002, side))
        out.append((-0.015625, 1.0, 1.0, 0.5, 0.0, 0.0, 1.0, 0.5, side))
    # long times of diverging lines, drifts of +-20, a start 1/64 below the upper line
    for c1, d1, c2, d2 in ((-0.5, -0.25, 2.0, 0.5), (-1.0, -1.0, 1.0, 1.0)):
        for t in (10.0, 50.0):
            for side in (0, 1):
                out.append((c1, d1, c2, d2, 0.0, 0.0, 1.0, t, side))
    for m in (20.0, -20.0):
        for t in (0.01, 0.2):
            for side in (0, 1):
                out.append((-1.0, 0.5, 1.5, -0.25, 0.0, m, 1.0, t, side))
    for t in (0.01, 0.5):
        for side in (0, 1):
            out.append((-1.0, 0.5, 1.0, 0.5, 0.984375, 0.0, 1.0, t, side))
    return out


def main():
    todo = cases()
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        pool.map(check, sorted(set(c[:-1] for c in todo)))
        values = pool.map(row, todo, chunksize=2)
    with const.open_table("first_passage_lines_cases.h", "make_first_passage_lines_cases.py",
                          "exact first-passage densities and\n// defective distribution functions between two sloped lines",
                          "first_passage_lines_reference") as h:
        const.write_table(h, "", "Case", "c1, d1, c2, d2, start, drift, scale, t",
                          "density, log_density, F, S, total", todo, values)


if __name__ == "__main__":
    main()
