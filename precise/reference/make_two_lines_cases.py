#!/usr/bin/python3
"""Exact probabilities that a Wiener process stays between two lines.

    P = P{ c1 + d1*t < W(t) < c2 + d2*t for all A <= t <= B },  W(0) = 0,

and its complement Q = 1 - P, both at 40 digits (mpmath), each computed
directly so that the smaller keeps its digits.

From a start x0 at time 0 over [0, T] the problem is taken to a constant band
by the projective time change: with lambda = (d2 - d1)/(c2 - c1),
tau = s/(1 + lambda*s) and X(tau) = (x0 + W(s))/(1 + lambda*s), the lines
become c_i + sigma*tau with one common slope sigma = (d1*c2 - d2*c1)/(c2 - c1),
and X is a Brownian motion from x0 weighted at tau_T = T/(1 + lambda*T) by

    f(y) = sqrt(1 + lambda*T) * exp(lambda*x0^2/2 - alpha*y^2),
    alpha = lambda*(1 + lambda*T)/2.

Removing the drift sigma (Girsanov) leaves a Brownian motion V from x0 in the
constant band (c1, c2) weighted at the end by g(v) = f(v + sigma*tau_T) *
exp(-sigma*(v - x0) - sigma^2*tau_T/2). So P is the integral over (c1, c2) of g
times the density of V killed at c1 and c2, summed either by images (each
image against the Gaussian g in closed form; Q likewise, from the mass of the
free density outside the band and the images other than the source) or by
eigenfunctions (narrow bands), each term integrated by quadrature. Over an
infinite horizon (d1 < 0 < d2) X is a Brownian bridge to 0 at 1/lambda, and
P is the killed density divided by the free one at the pinned end.

A late window A > 0 conditions on W(A) = x: P is the integral of the N(0, A)
density times the probability from x between the lines shifted to time A, and
Q is the normal mass outside the band at A plus the same integral of the
conditional crossing probability.

Writes two_lines_cases.h next to this script. Run: /usr/bin/python3 make_two_lines_cases.py
"""
import math
import multiprocessing
import os

import mpmath as mp

DIGITS = 40
INF = float("inf")


def Phi(x):
    return mp.ncdf(x)


def Phi_between(lo, hi):
    """Phi(hi) - Phi(lo), as upper tails where both are positive (no cancelling)."""
    return Phi(-lo) - Phi(-hi) if lo > 0 else Phi(hi) - Phi(lo)


class Band:
    """x0 + W(s) between c1 + d1*s and c2 + d2*s over [0, T] in the constant frame."""

    def __init__(self, x0, c1, d1, c2, d2, T):
        self.x0, self.c1, self.c2 = x0, c1, c2
        self.w = c2 - c1
        self.lam = (d2 - d1) / self.w
        self.sigma = (d1 * c2 - d2 * c1) / self.w
        self.infinite = T == mp.inf
        if self.infinite:
            self.tau = 1 / self.lam
            self.yend = -self.sigma / self.lam  # V at the pinned end
        else:
            self.tau = T / (1 + self.lam * T)
            self.alpha = self.lam * (1 + self.lam * T) / 2
            self.logK = (mp.log(1 + self.lam * T) / 2 + self.lam * x0 * x0 / 2
                         + self.sigma * x0 - self.sigma ** 2 * self.tau / 2)

    def log_g(self, v):
        s, t = self.sigma, self.tau
        return self.logK - self.alpha * (v + s * t) ** 2 - s * v

    def piece(self, m, outside=False):
        """Integral of phi_tau(v - m) g(v) over (c1, c2), or outside it."""
        t, s, al = self.tau, self.sigma, self.alpha
        a = 1 / (2 * t) + al
        b = m / t - 2 * al * s * t - s
        c0 = -m * m / (2 * t) - al * s * s * t * t
        mu = b / (2 * a)
        r = mp.sqrt(2 * a)
        lo, hi = r * (self.c1 - mu), r * (self.c2 - mu)
        mass = Phi(lo) + Phi(-hi) if outside else Phi_between(lo, hi)
        return mp.exp(self.logK + c0 + b * b / (4 * a)) * mp.sqrt(mp.pi / a) / mp.sqrt(2 * mp.pi * t) * mass

    def ratio(self, m):
        """phi_tau(yend - m)/phi_tau(yend - x0)."""
        y = self.yend
        return mp.exp(((y - self.x0) ** 2 - (y - m) ** 2) / (2 * self.tau))

    def images(self):
        """(P, Q) by images; the source m = x0 gives the free mass inside / outside."""
        w, x0, c2 = self.w, self.x0, self.c2
        term = self.ratio if self.infinite else self.piece
        P = term(x0)
        Q = mp.mpf(0) if self.infinite else self.piece(x0, outside=True)
        k = 0
        while True:
            t = mp.mpf(0)
            neg = term(2 * c2 - x0 + 2 * k * w)
            t += neg
            if k > 0:
                pos = term(x0 + 2 * k * w) + term(x0 - 2 * k * w)
                t -= pos
                neg2 = term(2 * c2 - x0 - 2 * k * w)
                t += neg2
            else:
                pos = 0
            P -= t
            Q += t
            if k > 2 and abs(t) < mp.mpf(10) ** -(DIGITS + 8) * min(abs(P), abs(Q)):
                break
            k += 1
        return P, Q

    def eigen(self):
        w, c1, x0 = self.w, self.c1, self.x0
        if self.infinite:
            bound = mp.sqrt(2 * mp.pi * self.tau) * mp.exp((self.yend - x0) ** 2 / (2 * self.tau))
        else:
            bound = mp.quad(lambda v: mp.exp(self.log_g(v)), mp.linspace(c1, self.c2, 5))
        s = mp.mpf(0)
        n = 1
        while True:
            k = n * mp.pi / w
            e = mp.exp(-k * k * self.tau / 2)
            if self.infinite:
                y = self.yend
                H = mp.sin(k * (y - c1)) * mp.sqrt(2 * mp.pi * self.tau) * mp.exp((y - x0) ** 2 / (2 * self.tau))
            else:
                H = self.sine_moment(k)
            t = mp.sin(k * (x0 - c1)) * H * e * 2 / w
            s += t
            if n > 2 and e * bound * 2 / w < mp.mpf(10) ** -(DIGITS + 8) * abs(s):
                break
            n += 1
        return s, 1 - s

    def sine_moment(self, k):
        """Integral of sin(k*(v - c1)) g(v) over (c1, c2) in closed form: log g is
        the quadratic -alpha*v^2 + q*v + r, and the complex Gaussian integral is a
        difference of error functions (imaginary error functions when alpha < 0),
        evaluated with guard digits for the cancellation between them."""
        al, s, t, c1, c2 = self.alpha, self.sigma, self.tau, self.c1, self.c2
        q = -(2 * al * s * t + s)
        r = self.logK - al * s * s * t * t
        guard = 30 + int(min(2000, (k * k / (4 * abs(al)) if al != 0 else 0) / 2.3
                             + abs(q) * max(abs(c1), abs(c2)) / 2.3 + abs(r) / 2.3))
        with mp.workdps(DIGITS + guard):
            Bc = mp.mpc(q, k)
            if al == 0:
                I = (mp.exp(Bc * c2) - mp.exp(Bc * c1)) / Bc
            elif al > 0:
                ra = mp.sqrt(al)
                z = Bc / (2 * al)
                I = mp.exp(Bc * Bc / (4 * al)) * mp.sqrt(mp.pi) / (2 * ra) * (mp.erf(ra * (c2 - z)) - mp.erf(ra * (c1 - z)))
            else:
                be = -al
                rb = mp.sqrt(be)
                z = Bc / (2 * be)
                I = mp.exp(-Bc * Bc / (4 * be)) * mp.sqrt(mp.pi) / (2 * rb) * (mp.erfi(rb * (c2 + z)) - mp.erfi(rb * (c1 + z)))
            H = mp.im(I * mp.exp(r - mp.mpc(0, k * c1)))
        return +H

    def both(self, method=None):
        if method is None:
            method = "eigen" if self.tau / self.w ** 2 > mp.mpf("0.3") else "images"
        return self.eigen() if method == "eigen" else self.images()


def from_start(x0, c1, d1, c2, d2, T, method=None):
    """(P, Q) for x0 + W(s) between the lines over [0, T]."""
    if not (c1 < x0 < c2):
        return mp.mpf(0), mp.mpf(1)
    if T == mp.inf:
        if not (d1 < 0 < d2):
            return mp.mpf(0), mp.mpf(1)
    elif c1 + d1 * T >= c2 + d2 * T:
        return mp.mpf(0), mp.mpf(1)
    return Band(x0, c1, d1, c2, d2, T).both(method)


def negligible(c1, d1, c2, d2, A, B):
    """P is below 1E-400 when the band is narrow for long. With W its largest
    width over the window, the band is a translate of the symmetric convex set
    |w(t)| < W/2, so P is at most the probability of that set (Anderson's
    inequality), at most that of |W(t) - W(A)| < W over [A, B] (or < W/2 from
    time 0), which is below 4/pi exp(-pi^2 (B - A)/(8 W^2)) (/(2 W^2))."""
    if B == mp.inf:
        return False
    W = max(c2 - c1 + (d2 - d1) * A, c2 - c1 + (d2 - d1) * B)
    return W > 0 and mp.pi ** 2 * (B - A) / ((2 if A == 0 else 8) * W * W) > 1000


def two_lines(c1, d1, c2, d2, A, B):
    c1, d1, c2, d2, A = (mp.mpf(v) for v in (c1, d1, c2, d2, A))
    B = mp.inf if B == INF else mp.mpf(B)
    if negligible(c1, d1, c2, d2, A, B):
        return mp.mpf(0), mp.mpf(1)
    if A == 0:
        return from_start(mp.mpf(0), c1, d1, c2, d2, B)
    lo, hi = c1 + d1 * A, c2 + d2 * A
    if lo >= hi or (B != mp.inf and c1 + d1 * B >= c2 + d2 * B):
        return mp.mpf(0), mp.mpf(1)
    if B == mp.inf and not (d1 < 0 < d2):
        return mp.mpf(0), mp.mpf(1)
    T = mp.inf if B == mp.inf else B - A
    sA = mp.sqrt(A)
    # cut the range of x at the normal bulk, the boundary layers and the peak of the
    # crossing density (x*A/(A + T) of each edge, where paths from the bulk cross)
    cuts = {lo, hi}
    for x in (0, lo * A / (A + (T if T != mp.inf else A)), hi * A / (A + (T if T != mp.inf else A))):
        if lo < x < hi:
            cuts.add(x)
    scale = [sA] + ([mp.sqrt(T)] if T != mp.inf else [])
    for e in (lo, hi):
        for sc in scale:
            for f in (1, 4, 16):
                for x in (e - f * sc, e + f * sc):
                    if lo < x < hi:
                        cuts.add(x)
    for f in (-8, -4, -2, 2, 4, 8):
        if lo < f * sA < hi:
            cuts.add(f * sA)
    # a line moving into the band within T (a rising lower one, a falling upper
    # one) sweeps the starts it passes: a second boundary layer at its height at B
    if T != mp.inf:
        sT = mp.sqrt(T)
        for e in (lo + max(0, d1) * T, hi + min(0, d2) * T):
            for f in (0, 1, 4, 16, 64):
                for x in (e - f * sT, e + f * sT):
                    if lo < x < hi:
                        cuts.add(x)
    cuts = sorted(cuts)
    # the N(0, A) mass beyond 40 standard deviations of everything is negligible only
    # relative to the result, so no truncation: the quadrature sees the whole band
    dens = lambda x: mp.exp(-x * x / (2 * A)) / mp.sqrt(2 * mp.pi * A)
    memo = {}

    def inner(x):
        if x not in memo:
            memo[x] = from_start(x, lo, d1, hi, d2, T)
        return memo[x]

    # mpmath's quadrature stops on an absolute error of 10^-dps: scale each
    # integrand to a largest value near 1 (sampled densely) so that it works to
    # the digits of the result however small that is.
    grid = sorted(set(cuts) | {a + (b - a) * j / 64 for a, b in zip(cuts, cuts[1:]) for j in range(1, 64)})
    sP = max(dens(x) * inner(x)[0] for x in grid[1:-1]) or mp.mpf(1)
    sQ = max(dens(x) * inner(x)[1] for x in grid[1:-1]) or mp.mpf(1)
    P = sP * mp.quad(lambda x: dens(x) * inner(x)[0] / sP, cuts, maxdegree=10)
    Qin = sQ * mp.quad(lambda x: dens(x) * inner(x)[1] / sQ, cuts, maxdegree=10)
    Q = Phi(lo / sA) + Phi(-hi / sA) + Qin
    return P, Q


def check():
    """Both sums agree where both converge; independent values come out."""
    mp.mp.dps = DIGITS
    for args in [(0.3, -1, -0.5, 1, 0.5, 1), (0, -1, 0, 1, 0, 1), (0.2, -0.8, 0.3, 0.8, -0.3, 1.5),
                 (-0.5, -1, -0.7, 1.3, 0.2, 0.4), (0.1, -0.5, 0.2, 1.0, 0.2, 2)]:
        args = [mp.mpf(a) for a in args]
        e = from_start(*args, method="eigen")
        i = from_start(*args, method="images")
        assert abs(e[0] - i[0]) < mp.mpf(10) ** -30, (args, e, i)
    for args in [(0.3, -1, -0.5, 1, 0.5, 1), (0.2, -0.8, 0.3, 0.8, -0.3, 1.5), (0.1, -0.5, 0.2, 1.0, 0.2, 2)]:
        b = Band(*[mp.mpf(a) for a in args])
        for n in (1, 2, 5):
            k = n * mp.pi / b.w
            direct = mp.quad(lambda v: mp.sin(k * (v - b.c1)) * mp.exp(b.log_g(v)), [b.c1, b.c2])
            assert abs(direct - b.sine_moment(k)) < mp.mpf(10) ** -35, (args, n)
    for C in ("0.3", "0.6", "1.0", "1.5"):  # the bridge over [0, 1]: Kolmogorov's series
        C = mp.mpf(C)
        k = 1 - 2 * mp.nsum(lambda j: (-1) ** (j - 1) * mp.exp(-2 * j * j * C * C), [1, mp.inf])
        for method in ("eigen", "images"):
            P = from_start(0, -C, -C, C, C, mp.inf, method)[0]
            assert abs(P - k) < mp.mpf(10) ** -30, (C, P, k)
    # the existing symmetric-band values
    assert abs(two_lines(-1, 0, 1, 0, 0, 1)[0] - mp.mpf("0.370777429799523905")) < 1e-17
    assert abs(two_lines(-1, -0.5, 1, 0.5, 0, 1)[0] - mp.mpf("0.63977498816084824")) < 1e-16
    assert abs(two_lines(-1, 0, 1, 0, 1, 2)[0] - mp.mpf("0.172198732345")) < 1e-11
    # one line far away: the one-sided level over a late window (bivariate normal form)
    P, Q = two_lines(-60, 0, 1, 0, 1, 2)
    assert abs(P - mp.mpf("0.577979969607372362686207244242")) < 1e-28, P
    P, Q = two_lines(-60, 0, 1, 0.5, 1, 2)
    assert abs(P - mp.mpf("0.798185549636108351594426031304")) < 1e-28, P
    assert abs(P + Q - 1) < 1e-35


def d(x):
    return float(x)


def cases():
    """(c1, d1, c2, d2, A, B) over every region."""
    out = []
    # symmetric bands from time 0: half-widths from 1E-4 to 1E3 standard deviations
    for T in (1e-8, 1e-4, 1e-2, 0.3, 1.0, 3.0, 100.0, 1e3, 1e4):
        sT = math.sqrt(T)
        for h in (1e-4, 0.01, 0.1, 0.3, 0.7, 1.0, 1.5, 2.5, 4.0, 8.0, 20.0, 40.0, 1e3):
            C = d(h * sT)
            for g in (0.0, 0.5, 2.0, -0.5, -0.9, 10.0):  # slope as a multiple of C/T
                D = d(g * C / T)
                out.append((-C, -D, C, D, 0.0, T))
    # asymmetric lines from time 0
    for T in (1e-4, 0.01, 0.3, 1.0, 100.0, 1e3):
        sT = math.sqrt(T)
        for b1, b2 in ((0.1, 0.5), (0.5, 2.0), (1.0, 3.0), (0.05, 4.0), (2.0, 2.5), (3.0, 8.0), (0.01, 0.03),
                       (1e-6, 3.0), (1e-3, 10.0), (6.0, 1e-4)):
            for a1, a2 in ((0.0, 0.0), (1.0, 0.0), (0.0, 1.0), (2.0, -0.5), (-0.3, 0.8), (-0.4, -0.4), (5.0, 0.2)):
                c1, c2 = d(-b1 * sT), d(b2 * sT)
                D1, D2 = d(-a1 * b1 * sT / T), d(a2 * b2 * sT / T)
                if c1 + D1 * T < c2 + D2 * T:
                    out.append((c1, D1, c2, D2, 0.0, T))
    # infinite horizons (the diverging lines), from time 0 and late
    for b1, b2 in ((0.1, 0.1), (0.5, 0.5), (1.0, 1.0), (0.3, 2.0), (2.0, 5.0), (0.05, 0.01),
                   (1e-4, 1e-4), (1e-3, 0.2), (3.0, 3.0), (10.0, 10.0), (0.01, 30.0)):
        for a1, a2 in ((1.0, 1.0), (0.1, 0.1), (0.01, 3.0), (5.0, 0.5), (20.0, 20.0)):
            out.append((d(-b1), d(-a1), d(b2), d(a2), 0.0, INF))
            if a1 == 1.0:
                out.append((d(-b1), d(-a1), d(b2), d(a2), 1.0, INF))
    # the bridge over [0, 1]: levels C become the lines +-(C + C*t) to infinity
    for C in (0.05, 0.2, 0.4, 0.6, 0.8, 1.0, 1.3, 2.0, 3.0, 6.0, 12.0, 18.0, 26.0,
              1e-4, 1e-3, 0.01, 0.02, 0.1, 0.15, 0.3, 0.5, 0.7, 0.9, 1.1, 1.5, 1.7, 2.5, 4.0, 8.0, 1e3):
        out.append((-C, -C, C, C, 0.0, INF))
    # bridge windows: |X(t)| < C over [0, B] is |W(s)| < C(1 + s) over [0, B/(1 - B)],
    # and over [A, 1] the same lines over [A/(1 - A), infinity)
    for u in (1e-6, 0.01, 0.1, 0.5, 0.9, 0.999):
        sd = math.sqrt(u * (1 - u))
        for h in (1e-4, 0.05, 0.3, 1.0, 2.0, 4.0, 10.0, 40.0, 1e3):  # levels in standard deviations at u
            C = d(h * sd)
            out.append((-C, -C, C, C, 0.0, d(u / (1 - u))))
    # late windows: starts, short and long windows, symmetric and asymmetric
    for A in (1.0, 1e4):
        sA = math.sqrt(A)
        for r in (1e-8, 1.0):  # (B - A)/A
            B = d(A * (1 + r))
            sT = math.sqrt(B - A)
            for h in (1.0, 10.0):  # half-width at A in standard deviations of W(A)
                C = d(h * sA)
                out.append((-C, 0.0, C, 0.0, A, B))
                out.append((d(-C + 0.3 * sA), d(-0.2 * C / B), d(1.7 * C), d(0.5 * C / B), A, B))
            for h in (0.1,):  # narrow bands, in standard deviations of the window
                C = d(h * sT)
                out.append((-C, 0.0, C, 0.0, A, B))
    return out


def exact(case, digits=DIGITS):
    mp.mp.dps = digits
    P, Q = two_lines(*case)
    return P, Q


def number(v):
    v = float(v)
    return repr(v) if v != INF else "kInf"


def case_row(arguments, P, Q):
    """One row of a table of Case: the request's arguments, then P and Q."""
    return "    {" + ", ".join(number(x) for x in arguments) + f", {number(P)}, {number(Q)}}},\n"


def labelled_rows(rows, digits=DIGITS):
    """Table rows of labelled requests (label, c1, d1, c2, d2, A, B): each
    request's exact P and Q at the given digits (JOBS processes), its label a
    comment above it."""
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        values = pool.starmap(exact, [(row[1:], digits) for row in rows], chunksize=1)
    return "".join(f"    // {row[0]}\n" + case_row(row[1:], P, Q) for row, (P, Q) in zip(rows, values))


def main():
    check()
    todo = cases()
    with multiprocessing.Pool(int(os.environ.get("JOBS", "8"))) as pool:
        values = pool.map(exact, todo, chunksize=1)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "two_lines_cases.h"), "w") as h:
        h.write("// Generated by make_two_lines_cases.py: exact probabilities that a Wiener\n"
                "// process stays between two lines (40 digits, mpmath).\n#pragma once\n\n"
                "#include <limits>\n\nnamespace bcross::two_lines_reference {\n\n"
                "inline constexpr double kInf = std::numeric_limits<double>::infinity();\n\n"
                "struct Case {\n  double c1, d1, c2, d2, A, B;\n  double P, Q;\n};\n\n"
                "inline constexpr Case kCases[] = {\n")
        for a, (P, Q) in zip(todo, values):
            h.write(case_row(a, P, Q))
        h.write("};\n\n}  // namespace bcross::two_lines_reference\n")


if __name__ == "__main__":
    main()
