#!/usr/bin/env python3
"""A square-root boundary: the probability that W crosses c*sqrt(1 + t) by
time T, against T, for several c (curved boundaries, double precision).

    PYTHONPATH=build/python python3 examples/plot_curve.py [out.png]

Needs matplotlib (Debian: python3-matplotlib); the module itself does not.
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import bcross  # noqa: E402

levels = [1.0, 1.5, 2.0, 2.5]
T = np.linspace(0.05, 10.0, 200)
t = np.linspace(0.0, 10.0, 201)

figure, (left, right) = plt.subplots(1, 2, figsize=(9.6, 4.0), dpi=100)
for c in levels:
    def boundary(s, c=c):
        return c * np.sqrt(1.0 + np.asarray(s))

    # one call per horizon, each to rtol 1E-9 with its error estimate
    Q, error = bcross.curve(T, upper=boundary, crossing=True, return_error=True)
    assert np.all(error <= 1e-9 * np.maximum(Q, 1e-12))
    (line,) = left.plot(t, boundary(t), label=f"c = {c:g}")
    right.plot(T, Q, color=line.get_color(), label=f"c = {c:g}")
left.set_xlabel("t")
left.set_ylabel("c sqrt(1 + t)")
left.set_title("Square-root boundaries")
right.set_xlabel("horizon T")
right.set_ylabel("P{ W(t) >= c sqrt(1 + t) for some t <= T }")
right.set_title("Their crossing probabilities")
for axes in (left, right):
    axes.grid(alpha=0.3)
    axes.legend(loc="upper left")
figure.tight_layout()
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "curve.png")
