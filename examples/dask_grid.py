#!/usr/bin/env python3
"""A grid of probabilities computed block by block on a dask cluster.

    PYTHONPATH=build/python python3 examples/dask_grid.py            # local workers
    PYTHONPATH=build/python python3 examples/dask_grid.py HOST:8786  # a cluster

Every worker needs the module importable (the same PYTHONPATH, or the package
installed on each machine). Each block is one call of bcross.prob on one of
the workers' threads; dask already keeps every core busy with blocks, so each
call keeps to its own thread (threads=1).
"""

import sys

import dask.array as da
import distributed
import numpy as np

import bcross


def grid(client):
    # P{ -C < W(t) < C for A < t < 2 } for 1,000 levels and 1,000 window starts.
    C = da.linspace(0.05, 3.0, 1000, chunks=250)[:, None]
    A = da.linspace(0.0, 1.9, 1000, chunks=250)[None, :]
    P = bcross.prob("wiener2", A, 2.0, C, threads=1)  # a lazy dask array, one call per block
    return client.compute(P).result()


def main():
    if len(sys.argv) > 1:
        with distributed.Client(sys.argv[1]) as client:
            P = grid(client)
    else:
        with distributed.LocalCluster(processes=True, dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            P = grid(client)
    print(f"{P.size} probabilities, {np.isnan(P).sum()} failed, "
          f"P[0, 0] = {P[0, 0]:.6f}, P[-1, -1] = {P[-1, -1]:.6f}")


if __name__ == "__main__":
    main()
