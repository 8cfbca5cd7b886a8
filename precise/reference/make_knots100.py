"""P for the piecewise-linear upper boundary through 101 knots of
b(t) = 1 + 0.3 t + 0.2 sin 3t at t = i/100, W from 0 over [0, 1], by a method
apart from the engine's (run: /usr/bin/python3 make_knots100.py; numpy).

The bridge product formula as a forward recursion of the killed density on
lattices anchored at the boundary: at each knot t_k the values are
x_j = b_k - j h. The kernel of step k, phi_dt(y - x) (1 - exp(-2 a b/dt)), is
phi_dt(y - x) - exp(-2 c a) phi_dt(y + x - 2 b_(k-1)) (a, b the distances
from the line at both ends, c its slope): a convolution and a Hankel sum on
those lattices. The trapezoid rule's integrand vanishes to second order at
the boundary (the density and the kernel both vanish there) and decays
beyond 12 sd below, so its error is an even expansion in h from h^4;
Richardson's table on h = sqrt(dt)/k, k = 4, 8, 16, 32, removes h^4, h^6, h^8.
The same run reproduces the exact two- and three-segment rows of
make_curve_cases.py to 2E-16; the tables' last entries here agree to 2E-14.
"""
import math

import numpy as np


def ncdf(z):
    # erfc keeps the lower tail's relative accuracy (1 + erf cancels there)
    return 0.5 * np.vectorize(math.erfc)(-np.asarray(z) / math.sqrt(2.0))


def phi_dt(z, dt):
    return np.exp(-z * z / (2 * dt)) / np.sqrt(2 * math.pi * dt)


def recursion(t, b, k_per_sd):
    t, b = np.asarray(t, float), np.asarray(b, float)
    n = len(t) - 1
    h = math.sqrt(np.diff(t).min()) / k_per_sd

    def lattice(k):
        return b[k] - h * np.arange(int(np.ceil((b[k] + 12 * math.sqrt(t[k])) / h)) + 1)

    x = lattice(1)
    f = phi_dt(x, t[1]) * -np.expm1(-2 * b[0] * (b[1] - x) / t[1])
    for k in range(2, n):
        dt = t[k] - t[k - 1]
        c = (b[k] - b[k - 1]) / dt
        y = lattice(k)
        K = int(np.ceil(12 * math.sqrt(dt) / h)) + int(abs(c) * dt / h) + 2
        taps = phi_dt(c * dt - np.arange(-K, K + 1) * h, dt)  # y_j - x_i = c dt - (j - i) h
        full = np.convolve(f, taps)
        g = np.zeros(len(y))
        take = min(len(y), len(full) - K)
        g[:take] = h * full[K:K + take]
        I, J = min(len(f), K + 1), min(len(y), K + 1)  # the image: y_j + x_i - 2 b = c dt - (i + j) h
        i, j = np.arange(I)[:, None], np.arange(J)[None, :]
        z = c * dt - (i + j) * h
        image = np.exp(-2 * c * i * h - z * z / (2 * dt)) / math.sqrt(2 * math.pi * dt)
        g[:J] -= h * (f[:I, None] * image).sum(axis=0)
        g[0] = 0.0
        f, x = g, y
    L = t[n] - t[n - 1]
    c = (b[n] - b[n - 1]) / L
    a = b[n - 1] - x
    stay = ncdf((a + c * L) / math.sqrt(L)) - np.exp(-2 * a * c) * ncdf((c * L - a) / math.sqrt(L))
    return h * np.sum(f * stay)


def extrapolated(t, b, ks=(4, 8, 16, 32)):
    rows = [[recursion(t, b, k) for k in ks]]
    for level in range(1, len(ks)):
        r = 2.0 ** (2 + 2 * level)
        rows.append([(r * rows[-1][i + 1] - rows[-1][i]) / (r - 1) for i in range(len(rows[-1]) - 1)])
    return rows


# Uneven knots with steep short segments (a rise of 0.87 in 0.0112; a fall of
# 0.70 in the first 0.023), where panels as wide as 3 sqrt(dt) miss the
# density's normal tail in the values the boundary sweeps.
STEEP = [((0.0, 0.33921651187002555, 0.7775700137794653, 0.7887906261408234, 1.0),
          (1.9546516623714534, 1.033341592111117, 1.0422189085883224, 1.914875210343829, 1.5596778650147445)),
         ((0.0, 0.023436988300686395, 0.11213430032598964, 0.2505577215213992, 0.5),
          (1.6218876550964971, 0.9215828926487539, 1.270964424836785, 1.7347119943031513, 0.4974472392799502))]


def main():
    print('two segments (exact 0.59077509935764399):', '%.17g' % extrapolated((0, 0.5, 1.0), (1.0, 0.6, 1.2))[-1][0])
    for t, b in STEEP:
        rows = extrapolated(t, b, (8, 16, 32, 64))
        print('steep:', '%.17g' % rows[-1][0], 'table spread %.1e' % abs(rows[-1][0] - rows[-2][0]))
    t = [i / 100.0 for i in range(101)]
    b = [1.0 + 0.3 * x + 0.2 * math.sin(3.0 * x) for x in t]
    for row in extrapolated(t, b):
        print(' '.join('%.17g' % v for v in row))


if __name__ == '__main__':
    main()
