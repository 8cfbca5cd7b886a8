"""The element-wise functions as numpy's neighbours use them: out= and where=,
masked arrays, pandas, dask (lazy until computed) and xarray, each equal to
the plain call on ndarrays; the error numbers per element and errors="warn";
unaligned arrays; the pool of threads across fork and concurrent calls."""

import multiprocessing
import threading
import warnings

import numpy as np
import pytest

import bcross

# One call of each function over a (3, 4) grid with failures among the
# elements: (name, function of the arrays x (3, 1) and y (4,), keywords).
A_GRID = np.array([[0.0], [0.5], [2.5]])       # 2.5 > B below: a failed window
C_GRID = np.array([0.3, 1.0, 1.7, 2.4])

FUNCTIONS = [
    ("prob", lambda x, y, **k: bcross.prob("line2", x, 2.0, y, 0.25, **k)),
    ("prob single", lambda x, y, **k: bcross.prob("wiener", x, 2.0, y, engine="single", **k)),
    ("solve", lambda x, y, **k: bcross.solve("wiener", "C", P=0.25 + y / 5, A=x, B=2.0, **k)),
    ("general", lambda x, y, **k: bcross.general(x, 2.0, lower=-y, upper=(y, 0.5), drift=0.2, **k)),
    ("general_solve", lambda x, y, **k: bcross.general_solve("upper-c", P=0.25 + y / 5, A=x, B=2.0,
                                                             upper=(None, 0.1), **k)),
]
NAMES = [name for name, _ in FUNCTIONS]


def plain(function):
    values = function(A_GRID, C_GRID)
    assert values.shape == (3, 4) and np.isnan(values[2]).all() and not np.isnan(values[:2]).any()
    return values


def equal(a, b):
    np.testing.assert_array_equal(np.asarray(a), np.asarray(b))


@pytest.mark.parametrize("name, function", FUNCTIONS, ids=NAMES)
class TestLikeAUfunc:
    def test_out_is_written_in_place_and_returned(self, name, function):
        expected = plain(function)
        for out in (np.empty((3, 4)), np.empty((4, 3)).T, np.empty((3, 4), np.float32)):
            assert function(A_GRID, C_GRID, out=out) is out
            np.testing.assert_array_equal(out, expected.astype(out.dtype))

    def test_where_computes_only_the_chosen_elements(self, name, function):
        expected = plain(function)
        where = np.array([True, False, True, True])
        out = np.full((3, 4), -1.0)
        function(A_GRID, C_GRID, out=out, where=where)
        equal(out[:, where], expected[:, where])
        assert (out[:, ~where] == -1).all()
        fresh = function(A_GRID, C_GRID, where=where)
        equal(fresh[:, where], expected[:, where])
        assert np.isnan(fresh[:, ~where]).all()

    def test_masked_elements_keep_their_mask(self, name, function):
        expected = plain(function)
        masked = np.ma.masked_array(C_GRID, mask=[False, True, False, False])
        result = function(A_GRID, masked)
        assert isinstance(result, np.ma.MaskedArray)
        equal(result.mask, np.broadcast_to(masked.mask, (3, 4)))
        equal(result.compressed(), expected[:, ~masked.mask].ravel())

    def test_pandas_keeps_index_and_columns(self, name, function):
        pd = pytest.importorskip("pandas")
        expected = plain(function)
        index = pd.Index(["a", "b", "c", "d"], name="level")
        series = function(0.5, pd.Series(C_GRID, index=index, name="C"))
        assert isinstance(series, pd.Series) and series.name == "C"
        assert series.index.equals(index)
        equal(series.to_numpy(), expected[1])
        frame = pd.DataFrame(np.broadcast_to(C_GRID, (3, 4)), index=[10, 20, 30],
                             columns=list("wxyz"))
        result = function(A_GRID, frame)
        assert isinstance(result, pd.DataFrame)
        assert list(result.index) == [10, 20, 30] and list(result.columns) == list("wxyz")
        equal(result.to_numpy(), expected)

    def test_dask_stays_lazy_with_one_call_per_block(self, name, function, monkeypatch):
        da = pytest.importorskip("dask.array")
        expected = plain(function)
        calls = []
        loop = getattr(bcross._bcross, name.split()[0])
        monkeypatch.setattr(bcross._bcross, name.split()[0],
                            lambda *a: calls.append(1) or loop(*a))
        lazy = function(da.from_array(A_GRID, chunks=(2, 1)), da.from_array(C_GRID, chunks=3))
        assert isinstance(lazy, da.Array) and calls == []
        assert lazy.numblocks == (2, 2)
        equal(lazy.compute(scheduler="synchronous"), expected)
        assert len(calls) == 4

    def test_xarray_keeps_coordinates(self, name, function):
        xr = pytest.importorskip("xarray")
        expected = plain(function)
        x = xr.DataArray(A_GRID[:, 0], dims="A", coords={"A": A_GRID[:, 0]})
        y = xr.DataArray(C_GRID, dims="C", coords={"C": C_GRID, "label": ("C", list("abcd"))})
        result = function(x, y)
        assert isinstance(result, xr.DataArray) and set(result.dims) == {"A", "C"}
        equal(result.coords["label"], list("abcd"))
        equal(result.coords["A"], A_GRID[:, 0])
        equal(result.transpose("A", "C").to_numpy(), expected)

    def test_error_numbers_per_element(self, name, function):
        expected = plain(function)
        values, codes = function(A_GRID, C_GRID, return_errors=True)
        equal(values, expected)
        assert codes.dtype == np.int32 and codes.shape == (3, 4)
        assert (codes[:2] == 0).all() and (codes[2] > 100).all()

    def test_warn_once_with_the_count_and_the_first(self, name, function):
        expected = plain(function)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            values = function(A_GRID, C_GRID, errors="warn")
        equal(values, expected)
        assert len(caught) == 1 and caught[0].category is RuntimeWarning
        text = str(caught[0].message)
        assert text.startswith("4 of 12 elements failed; the first (at index (2, 0)): 10")
        assert caught[0].filename == __file__


class TestErrors:
    def test_raise_names_the_first_failure_among_the_chosen(self):
        A = np.array([0.0, 3.0, 0.0, 5.0])
        with pytest.raises(bcross.ComputationError) as raised:
            bcross.prob("wiener", A, 2.0, 1.0, where=[True, False, True, True], errors="raise")
        assert raised.value.index == (3,) and raised.value.code == 101
        assert bcross.prob("wiener", 3.0, 2.0, 1.0, where=False) != bcross.prob("wiener", 0, 2, 1)

    def test_raise_in_a_dask_block_names_the_index_in_the_whole_array(self):
        da = pytest.importorskip("dask.array")
        A = da.from_array(np.array([[0.0, 0.0, 0.0], [0.0, 0.0, 3.0]]), chunks=(1, 2))
        lazy = bcross.prob("wiener", A, 2.0, 1.0, errors="raise")
        with pytest.raises(bcross.ComputationError) as raised:
            lazy.compute(scheduler="synchronous")
        assert raised.value.index == (1, 2) and raised.value.code == 101
        assert str(raised.value).endswith("(at index (1, 2))")

    def test_scalars_give_a_float_and_an_int(self):
        assert bcross.prob("wiener", 3, 2, 1, return_errors=True)[1] == 101
        value, code = bcross.prob("wiener", 1, 2, 1, return_errors=True)
        assert (type(value), type(code), code) == (float, int, 0)

    def test_a_failure_inside_the_loop_is_that_elements_error(self):
        # The precise engine's solve with a NaN parameter: the other elements
        # are kept whatever the failure is reported as.
        C = np.array([1.0, np.nan, 1.2])
        values, codes = bcross.solve("wiener", "A", P=0.7, B=1.5, C=C,
                                     return_errors=True)
        assert np.isnan(values[1]) and codes[1] != 0
        assert not np.isnan(values[[0, 2]]).any() and (codes[[0, 2]] == 0).all()

    @pytest.mark.parametrize("call, error, text", [
        (lambda: bcross.prob("wiener", 0, 1, 1, errors="ignore"), ValueError, '"nan", "raise" or "warn"'),
        (lambda: bcross.prob("wiener", 0, [1, 2], 1, out=np.empty(3)), ValueError, r"out has the shape \(3,\)"),
        (lambda: bcross.prob("wiener", 0, 1, 1, out=[0.0]), TypeError, "out must be a numpy array"),
        (lambda: bcross.prob("wiener", 0, [1, 2], 1, where=[1, 0]), TypeError, "where must be booleans"),
        (lambda: bcross.prob("wiener", 0, [1, 2], 1, out=np.empty(2, np.int64)), TypeError, "same_kind"),
    ])
    def test_usage_errors(self, call, error, text):
        with pytest.raises(error, match=text):
            call()


class TestInPlace:
    def test_unaligned_and_overlapping_arrays(self):
        C = np.linspace(0.2, 3.0, 7)
        expected = bcross.prob("wiener", 0.5, 2.0, C)
        raw = np.zeros(8 * 7 + 1, np.uint8)[1:]
        unaligned = raw.view(np.float64)
        unaligned[:] = C
        assert not unaligned.flags.aligned
        equal(bcross.prob("wiener", 0.5, 2.0, unaligned), expected)
        out = np.zeros(8 * 7 + 1, np.uint8)[1:].view(np.float64)
        bcross.prob("wiener", 0.5, 2.0, C, out=out)
        equal(out, expected)
        # out overlapping an input, shifted by one element
        both = np.concatenate([C, [0.0]])
        bcross.prob("wiener", 0.5, 2.0, both[:7], out=both[1:])
        equal(both[1:], expected)

    def test_out_is_the_input(self):
        C = np.linspace(0.2, 3.0, 7)
        expected = bcross.prob("wiener", 0.5, 2.0, C)
        assert bcross.prob("wiener", 0.5, 2.0, C, out=C) is C
        equal(C, expected)


def _child(queue):
    queue.put(float(bcross.prob("wiener2", 0.5, 1.5, np.full(20_000, 1.0)).sum()))


class TestPool:
    def test_a_forked_child_computes_with_threads(self):
        # The parent's pool has threads; the child has none of them.
        expected = float(bcross.prob("wiener2", 0.5, 1.5, np.full(20_000, 1.0)).sum())
        context = multiprocessing.get_context("fork")
        queue = context.Queue()
        child = context.Process(target=_child, args=(queue,))
        child.start()
        assert queue.get(timeout=60) == expected
        child.join(timeout=60)
        assert child.exitcode == 0

    def test_calls_from_several_threads_at_once(self):
        C = np.linspace(0.05, 3.0, 20_000)
        expected = bcross.prob("line2", 0.5, 1.5, C, 0.3, threads=1)
        results = [None] * 4

        def compute(k):
            results[k] = bcross.prob("line2", 0.5, 1.5, C, 0.3)

        workers = [threading.Thread(target=compute, args=(k,)) for k in range(4)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        for r in results:
            equal(r, expected)
