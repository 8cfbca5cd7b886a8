#!/usr/bin/env python3
"""The benchmark of the module's threads: time per element of bcross.prob on
arrays of 10 to 10^7 elements, with threads=1 and with the default (the
pool, where the measured cost pays), for a cheap and a costly family; the
ratio default / threads=1 should never exceed 1 by more than the noise.

    PYTHONPATH=build/python /usr/bin/python3 python/throughput.py [MAX_CHEAP [MAX_COSTLY]]
"""

import os
import sys
import time

import numpy as np

import bcross

FAMILIES = [
    # name, kind, A, B, D: the levels C are spread over [0.1, 3]
    ("cheap: wiener from time 0", "wiener", 0.0, 1.0, 0.0),
    ("costly: line2 on 0.5 < t < 1.5", "line2", 0.5, 1.5, 0.3),
]


def best(call, seconds):
    """The shortest of repeated calls, repeated for about `seconds`."""
    times = []
    end = time.perf_counter() + seconds
    while len(times) < 3 or (time.perf_counter() < end and len(times) < 1000):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    limits = [int(float(a)) for a in sys.argv[1:3]] + [10**7, 10**6][len(sys.argv) - 1:]
    cores = len(os.sched_getaffinity(0))
    print(f"threads=None is up to {cores} threads; ns per element, the best of repeated calls")
    print(f"{'family':32} {'elements':>9} {'threads=1':>11} {'default':>11} {'ratio':>6}")
    for (name, kind, A, B, D), limit in zip(FAMILIES, limits):
        n = 10
        while n <= limit:
            C = np.linspace(0.1, 3.0, n)
            one = best(lambda: bcross.prob(kind, A, B, C, D, threads=1), 1.0)
            pool = best(lambda: bcross.prob(kind, A, B, C, D), 1.0)
            print(f"{name:32} {n:9} {one / n * 1e9:11.1f} {pool / n * 1e9:11.1f} {pool / one:6.2f}",
                  flush=True)
            n *= 10


if __name__ == "__main__":
    main()
