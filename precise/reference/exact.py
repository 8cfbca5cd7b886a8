"""Exact one-sided probabilities by mpmath, for the tables of this folder.

Windows from time 0, single times and infinite horizons are closed forms;
late windows are bivariate normal expressions (derived in one_sided.h), each
bivariate normal probability from Owen's T function,
    Phi2(h, k; r) = (Phi(h) + Phi(k))/2 - T(h, a_h) - T(k, a_k) - beta,
    T(h, a) = 1/(2 pi) int_0^a exp(-h^2 (1 + x^2)/2)/(1 + x^2) dx,
at a working precision raised until the cancelling sums keep 45 digits of
the smaller of P and Q. Every input is taken as the exact value of its
double. This route shares nothing with the engine's integrals.
"""
import mpmath
from mpmath import mp, mpf, sqrt, exp, ncdf, npdf, pi, atan, inf

DIGITS = 45


def owens_t(h, a):
    if a == 0:
        return mpf(0)
    if a < 0:
        return -owens_t(h, -a)
    if h == 0:
        return atan(a) / (2 * pi)
    if a == inf:
        return ncdf(-abs(h)) / 2
    f = lambda x: exp(-h * h * (1 + x * x) / 2) / (1 + x * x)
    points = [0, a] if a <= 1 else [0, 1, a] if a <= 10 else [0, 1, 10, a]
    return mpmath.quad(f, points) / (2 * pi)


def phi2(h, k, r):
    """P{X <= h, Y <= k} for standard normals of correlation r, |r| < 1.

    The terms of the Owen's T form are of order 1 while the value may be as
    small as 1E-600: the precision is raised until the value stands 5 digits
    above the rounding of the terms."""
    dps = mp.dps
    while True:
        with mp.workdps(dps):
            terms = phi2_terms(h, k, r)
            value = mpmath.fsum(terms)
            scale = max(abs(t) for t in terms)
            if value != 0 and mpmath.log10(scale / abs(value)) + DIGITS + 5 < dps:
                return value
        if dps > 8000:
            raise RuntimeError('precision')
        dps *= 2


def phi2_terms(h, k, r):
    s = sqrt(1 - r * r)
    if h == 0 and k == 0:
        return [mpf(1) / 4, mpmath.asin(r) / (2 * pi)]
    ah = (k - r * h) / (h * s) if h != 0 else (inf if k > 0 else -inf)
    ak = (h - r * k) / (k * s) if k != 0 else (inf if h > 0 else -inf)
    beta = 0 if h * k > 0 or (h * k == 0 and h + k >= 0) else mpf(1) / 2
    return [ncdf(h) / 2, ncdf(k) / 2, -owens_t(h, ah), -owens_t(k, ak), -beta]


def line_terms(A, B, C, D):
    """The two terms of P for the line C + D t over [A, B] (A > 0, B finite):
    P = Phi2(a/sqrt(A), (a + D T)/sqrt(B); r) - exp(-2 C D) Phi2(b/sqrt(A), (D T - b)/sqrt(B); -r),
    a = C + D A, b = a - 2 D A, T = B - A, r = sqrt(A/B)."""
    a = C + D * A
    T = B - A
    r = sqrt(A / B)
    b = a - 2 * D * A
    return phi2(a / sqrt(A), (a + D * T) / sqrt(B), r), exp(-2 * C * D) * phi2(b / sqrt(A), (D * T - b) / sqrt(B), -r)


def start_terms(T, C, D):
    """From time 0: P = Phi((C + D T)/sqrt(T)) - exp(-2 C D) Phi((D T - C)/sqrt(T))."""
    return ncdf((C + D * T) / sqrt(T)), exp(-2 * C * D) * ncdf((D * T - C) / sqrt(T))


def infinite_terms(A, C, D):
    """[A, infinity), D > 0: Q = Phi(-h) + exp(2 k^2 - 2 k h) Phi(h - 2 k), h = (C + D A)/sqrt(A), k = D sqrt(A)."""
    h = (C + D * A) / sqrt(A)
    k = D * sqrt(A)
    return ncdf(h), exp(2 * k * k - 2 * k * h) * ncdf(h - 2 * k)


def with_precision(terms):
    """(P, Q) from P = t1 - t2, Q = 1 - P, to DIGITS significant digits of each.

    The terms cancel (in the sum and inside each bivariate normal value), so
    they are evaluated at two working precisions, raised until both results
    agree to DIGITS digits and the difference keeps them."""
    dps = 60
    previous = None
    while True:
        mp.dps = dps
        t1, t2 = terms()
        P = t1 - t2
        Q = 1 - P
        small = min(abs(P), abs(Q))
        scale = max(abs(t1), abs(t2), 1)
        lost = mpmath.log10(scale / small) if small > 0 else dps
        if previous is not None and small > 0 and lost + DIGITS < dps:
            agree = all(abs(x - y) <= abs(x) * mpf(10) ** -DIGITS for x, y in zip((P, Q), previous))
            if agree:
                return P, Q
        if dps > 6000:
            raise RuntimeError('precision')
        previous = (P, Q)
        dps = int(max(1.5 * dps, lost + DIGITS + 20))


def line(A, B, C, D):
    """(P, Q) of W(t) < C + D t over [A, B] for the exact values of the doubles."""
    A, B, C, D = mpf(A), mpf(B), mpf(C), mpf(D)
    if A == 0 and C <= 0:
        return mpf(0), mpf(1)
    if A == B:
        mp.dps = 60
        h = (C + D * A) / sqrt(A) if A > 0 else inf
        return with_precision(lambda: (ncdf((C + D * A) / sqrt(A)), mpf(0))) if A > 0 else (mpf(1), mpf(0))
    if B == inf:
        if D <= 0:
            return mpf(0), mpf(1)
        if A == 0:
            return with_precision(lambda: (mpf(1), exp(-2 * C * D)))
        return with_precision(lambda: infinite_terms(A, C, D))
    if A == 0:
        return with_precision(lambda: start_terms(B, C, D))
    return with_precision(lambda: line_terms(A, B, C, D))


def bridge(A, B, C):
    """(P, Q) of B(t) < C over [A, B], through s = t/(1 - t): W(s) < C + C s."""
    A, B, C = mpf(A), mpf(B), mpf(C)
    if C <= 0 and (A == 0 or B == 1):
        return mpf(0), mpf(1)
    if A == B:
        if A == 0 or A == 1:
            return mpf(1), mpf(0)
        return with_precision(lambda: (ncdf(C / sqrt(A * (1 - A))), mpf(0)))
    def mapped():
        s0 = A / (1 - A)
        if B == 1:
            if A == 0:
                return mpf(1), exp(-2 * C * C)
            return infinite_terms(s0, C, C)
        s1 = B / (1 - B)
        if A == 0:
            return start_terms(s1, C, C)
        return line_terms(s0, s1, C, C)
    return with_precision(mapped)
