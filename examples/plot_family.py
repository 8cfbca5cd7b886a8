#!/usr/bin/env python3
"""One family of probabilities in one call: P{ W(t) < C for A < t < A + 1 }
against the level C, for windows of length 1 that start later and later.

    PYTHONPATH=build/python python3 examples/plot_family.py [out.png]

Needs matplotlib (Debian: python3-matplotlib); the module itself does not.
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import bcross  # noqa: E402

starts = np.array([0.0, 0.25, 1.0, 4.0, 16.0])
C = np.linspace(0.0, 4.0, 401)
# Broadcasting: starts as a column and C as a row give every curve at once.
P = bcross.prob("wiener", starts[:, None], starts[:, None] + 1.0, C[None, :])

figure, axes = plt.subplots(figsize=(6.4, 4.0), dpi=100)
for start, curve in zip(starts, P):
    axes.plot(C, curve, label=f"{start:g} < t < {start + 1:g}")
axes.set_xlabel("level C")
axes.set_ylabel("P{ W(t) < C for A < t < A + 1 }")
axes.set_title("Staying below a level over a window of length 1")
axes.grid(alpha=0.3)
axes.legend(title="window", loc="lower right")
figure.tight_layout()
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "family.png")
