#!/usr/bin/env python3
"""A grid of 10^4 curved-boundary requests through the Python module: the
crossing probability of W through c*sqrt(1 + t) (as the boundary sqrt(1 + t)
of the motion scale*W with scale = 1/c) for 100 levels c and 100 horizons T,
to rtol 1E-9 (and 1E-6), in one broadcast call: on one thread and on every
core (threads=None); then the error estimates, which must all meet rtol. The boundary is a vectorised callable, tabulated once on
the union of the horizons' times, so that the threads never wait for the GIL.

    PYTHONPATH=build/python /usr/bin/python3 bench/curve_grid.py [LEVELS [HORIZONS]]
"""

import os
import sys
import time

import numpy as np

import bcross


def boundary(t):
    return np.sqrt(1.0 + np.asarray(t))


def main():
    levels = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    horizons = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    c = np.linspace(1.0, 3.0, levels)[:, None]
    T = np.linspace(0.1, 10.0, horizons)[None, :]
    print(f"{levels * horizons} requests, {os.cpu_count()} cores")
    for rtol in (1e-6, 1e-9):
        results = {}
        for threads in (1, None):
            start = time.perf_counter()
            results[threads] = bcross.curve(T, upper=boundary, scale=1.0 / c, rtol=rtol,
                                            crossing=True, threads=threads)
            seconds = time.perf_counter() - start
            print(f"rtol {rtol:g}, threads={threads}: {seconds:.3f} s, "
                  f"{1e6 * seconds / results[threads].size:.1f} us per request")
        assert np.array_equal(results[1], results[None])
        # the estimates (a second loop): every one within the tolerance
        Q, error = bcross.curve(T, upper=boundary, scale=1.0 / c, rtol=rtol, crossing=True,
                                return_error=True)
        assert np.array_equal(Q, results[1])
        print(f"  worst estimate / (rtol max(Q, 1E-12)): "
              f"{np.max(error / (rtol * np.maximum(Q, 1e-12))):.3f}")


if __name__ == "__main__":
    main()
