"""The module on a dask cluster of worker processes: a grid computed block by
block, with dask.array.map_blocks or with the dask arrays given to the
function itself, equals one direct call, element for element."""

import numpy as np
import pytest

import bcross

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")


def test_grid_on_a_local_cluster_equals_a_direct_call():
    # 100,000 one-sided late-window probabilities, with a few failures (A > B).
    C = np.linspace(0.05, 3.0, 400)
    B = np.linspace(0.3, 2.0, 250)
    A = 0.5
    grid_B, grid_C = np.meshgrid(B, C)
    assert grid_C.size == 100_000
    direct = bcross.prob("wiener", A, grid_B, grid_C)
    assert np.isnan(direct).any() and not np.isnan(direct).all()

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        blocks_B = da.from_array(grid_B, chunks=(100, 125))
        blocks_C = da.from_array(grid_C, chunks=(100, 125))
        lazy = da.map_blocks(bcross.prob, "wiener", A, blocks_B, blocks_C, threads=1,
                             dtype=np.float64, meta=np.empty((0, 0)))
        computed = client.compute(lazy).result()
        # The same with the dask arrays given to prob itself.
        direct_lazy = bcross.prob("wiener", A, blocks_B, blocks_C, threads=1)
        assert direct_lazy.numblocks == blocks_C.numblocks
        computed_directly = client.compute(direct_lazy).result()
        workers = client.run(lambda: __import__("os").getpid())

    assert len(set(workers.values())) == 2
    assert computed.shape == direct.shape
    assert np.array_equal(computed, direct, equal_nan=True)
    assert np.array_equal(computed_directly, direct, equal_nan=True)
