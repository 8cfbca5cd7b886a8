#!/usr/bin/env python3
"""The yardstick of the diffusion model's density: the same large-time and
small-time series written with numpy, vectorised over the trials, side by
side with bcross.ddm on one thread, over the trials of
bench/first_passage_bench.cpp (a = 1.2, v = 0.8, w = 0.45, t0 = 0.3; times
0.32 s to 2.5 s, a third of them lower responses).

    PYTHONPATH=build/python python3 bench/first_passage_numpy.py [REPETITIONS]

Prints nanoseconds per element of each (the fastest of the repetitions) and
the ratio numpy/bcross. The numpy series takes, for the whole array, the
number of terms the truncation bounds give for its worst element (2^-56 of
the leading term), the series per element by t/a^2 < 0.2 as bcross does;
its values are checked against bcross's to 1E-12 first.
"""

import sys
import time

import numpy as np

from bcross import ddm

A, V, W, T0, SV = 1.2, 0.8, 0.45, 0.3, 0.6
N = 4096
STOP = 56 * np.log(2.0)  # the terms' exponent below the leading one


def trials():
    rng = np.random.default_rng(11)
    t = rng.uniform(0.32, 2.5, N)
    response = np.where(np.arange(N) % 3 == 0, 0, 1)
    return t, response


def driftless(tau, a, w):
    """The lower boundary's density without drift, by the series of u = tau/a^2."""
    u = tau / a**2
    small = u < 0.2
    out = np.empty_like(tau)
    if small.any():
        us, ws = u[small], w[small]
        K = int(np.ceil(np.sqrt(2 * STOP * us.max()) / 2)) + 1
        k = np.arange(-K, K + 1)[:, None]
        r = ws + 2 * k
        out[small] = np.sum(r * np.exp(-r**2 / (2 * us)), axis=0) / np.sqrt(2 * np.pi * us**3)
    if (~small).any():
        ul, wl = u[~small], w[~small]
        K = int(np.ceil(np.sqrt(2 * STOP / (np.pi**2 * ul.min())))) + 1
        k = np.arange(1, K + 1)[:, None]
        out[~small] = np.pi * np.sum(k * np.sin(k * np.pi * wl) * np.exp(-(k * np.pi)**2 * ul / 2), axis=0)
    return out / a**2


def density(t, response, a, v, w, t0, sv=0.0):
    upper = response == 1
    tau = t - t0
    ww = np.where(upper, 1 - w, w)
    vv = np.where(upper, -v, v)
    n = ww * a
    f0 = driftless(tau, a, ww)
    q = sv * sv
    rest = 1 + q * tau
    return f0 * np.exp((q * n * n - 2 * vv * n - vv * vv * tau) / (2 * rest)) / np.sqrt(rest)


def fastest(f, repetitions):
    best = np.inf
    for _ in range(repetitions):
        start = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - start)
    return best / N * 1E9


def main():
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    t, response = trials()
    rows = []
    for name, sv in (("density", 0.0), ("density with sv", SV)):
        mine = density(t, response, A, V, W, T0, sv)
        theirs = ddm.pdf(t, response, A, V, W, T0, sv, threads=1)
        worst = np.max(np.abs(mine / theirs - 1))
        assert worst < 1E-12, (name, worst)
        numpy_ns = fastest(lambda: density(t, response, A, V, W, T0, sv), repetitions)
        bcross_ns = fastest(lambda: ddm.pdf(t, response, A, V, W, T0, sv, threads=1), repetitions)
        rows.append((name, numpy_ns, bcross_ns))
    print(f"{'per element (ns)':<20}{'numpy':>10}{'bcross.ddm':>12}{'ratio':>8}")
    for name, numpy_ns, bcross_ns in rows:
        print(f"{name:<20}{numpy_ns:10.1f}{bcross_ns:12.1f}{numpy_ns / bcross_ns:8.2f}")


if __name__ == "__main__":
    main()
