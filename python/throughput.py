#!/usr/bin/env python3
"""Time per element of bcross.prob on one array of N elements (1,000,000 by
default), single-threaded and on every core, for a cheap and a costly family.

    PYTHONPATH=build/python /usr/bin/python3 python/throughput.py [N]
"""

import os
import sys
import time

import numpy as np

import bcross

FAMILIES = [
    # name, kind, A, B, D: the levels C are spread over [0.1, 3]
    ("cheap: wiener from time 0", "wiener", 0.0, 1.0, 0.0),
    ("costly: line2 on 0.5 < t < 1.5, D = 0.3", "line2", 0.5, 1.5, 0.3),
]


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    C = np.linspace(0.1, 3.0, n)
    cores = len(os.sched_getaffinity(0))
    print(f"{n} elements; threads=None is {cores} threads")
    for name, kind, A, B, D in FAMILIES:
        for threads in (1, None):
            start = time.perf_counter()
            P = bcross.prob(kind, A, B, C, D, threads=threads)
            seconds = time.perf_counter() - start
            print(f"{name:42} threads={str(threads):4} {seconds:8.2f} s "
                  f"{seconds / n * 1e9:10.0f} ns per element ({np.isnan(P).sum()} failed)")


if __name__ == "__main__":
    main()
