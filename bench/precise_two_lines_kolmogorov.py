#!/usr/bin/python3
"""Time per evaluation of scipy.special.kolmogorov, beside the TwoLines/bridge_*
cases of bcross_bench (the two-sided bridge over [0, 1]): over an array of a
million levels (the ufunc's own loop) and one level at a time.

Run: /usr/bin/python3 bench/precise_two_lines_kolmogorov.py
"""
import timeit

import numpy as np
from scipy.special import kolmogorov

for C in (0.4, 0.8, 1.5):
    levels = np.full(1_000_000, C)
    best = min(timeit.repeat(lambda: kolmogorov(levels), number=1, repeat=7))
    one = min(timeit.repeat(lambda: kolmogorov(C), number=100_000, repeat=5)) / 100_000
    print(f"kolmogorov({C}): {best / levels.size * 1e9:6.1f} ns per element of an array, "
          f"{one * 1e9:6.0f} ns per scalar call")
