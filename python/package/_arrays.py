"""How the element-wise functions take their arrays: plain ndarrays and
numbers straight to the C++ loop (no copy), and out=, where=, masked arrays,
pandas, dask and xarray around it, each kept as its users expect. Every
function of the package goes through apply(); nothing here knows the kinds.

A loop (`core`) is called as core(*arrays, out, codes, stop, progress) and returns
(values, failures, first, error, text): it writes the values into out (None:
a new array of the broadcast shape, or a float for scalars) and the error
numbers into codes (None, or an int32 array of that shape), stops at the
first failure when `stop`, calls progress (None, or a callable of elements
done and elements in all) a few times a second during a long call, and
reports how many elements failed and the first of them in C order. An argument given as None is not an array and passes
through untouched.
"""

import sys
import warnings

import numpy as np

from . import _progress
from ._bcross import ComputationError, not_available

ERRORS = ("nan", "raise", "warn")
_NOT_AVAILABLE = not_available  # a request the engine does not offer: raised whatever errors says
_PLAIN = frozenset({float, int, bool, type(None), np.ndarray, np.float64, np.float32, np.int64,
                    np.int32, list, tuple})


def apply(core, args, out=None, where=True, errors="nan", return_errors=False, progress=False):
    """core over the arrays args, with numpy's out= and where=, as the
    arguments' types ask; errors="nan", "raise" or "warn"; with return_errors
    (values, error numbers); with progress, a bar or a line on standard error
    during a long call (not for dask arrays: dask's own diagnostics show
    those)."""
    if errors not in ERRORS:
        raise ValueError(f'errors must be "nan", "raise" or "warn", not {errors!r}')
    lazy = any(getattr(a, "chunks", None) is not None for a in (*args, where, out))
    if progress and not lazy:
        with _progress.Bar() as bar:
            return apply(lambda *a: core(*a[:-1], bar.update), args, out, where, errors,
                         return_errors)
    if (out is None and where is True and not return_errors
            and all(type(a) in _PLAIN for a in args)):
        values, count, first, error, text = core(*args, None, None, errors == "raise", None)
        if count:
            _report(errors, count, first, error, text, np.shape(values), None)
        return values
    operands = (*args, where, out)
    packages = {type(a).__module__.partition(".")[0] for a in operands}
    if "xarray" in packages:
        return _xarray(core, args, out, where, errors, return_errors)
    if "dask" in packages:
        return _dask(core, args, out, where, errors, return_errors)
    if "pandas" in packages:
        return _pandas(core, args, out, where, errors, return_errors)
    if any(isinstance(a, np.ma.MaskedArray) for a in operands):
        return _masked(core, args, out, where, errors, return_errors)
    return _ndarray(core, args, out, where, errors, return_errors)


def _caller():
    """The stack level of the first frame outside this package, for warnings."""
    frame, level = sys._getframe(1), 1
    package = __name__.rpartition(".")[0]
    while frame is not None and frame.f_globals.get("__name__", "").startswith(package):
        frame, level = frame.f_back, level + 1
    return level


def _report(errors, count, first, error, text, shape, positions):
    """Raises or warns for the failures of a call (first: the position in C
    order among the elements computed; positions: where those lie in the
    result, None when every element was)."""
    if positions is not None:
        first = int(positions[first])
    index = None if shape == () else tuple(int(i) for i in np.unravel_index(first, shape))
    where = "" if index is None else f" (at index {index})"
    if errors == "raise" or error == _NOT_AVAILABLE:
        failure = ComputationError(f"{error}: {text}{where}")
        failure.code, failure.message, failure.index = error, text, index
        raise failure
    if errors == "warn":
        size = int(np.prod(shape, dtype=np.int64))
        warnings.warn(f"{count} of {size} elements failed; the first{where}: {error}: {text}",
                      RuntimeWarning, stacklevel=_caller())


def _shape(args, where):
    shapes = [np.shape(a) for a in args if a is not None]
    if where is not True:
        shapes.append(np.shape(where))
    return np.broadcast_shapes(*shapes)


def _direct(out):
    """out itself when the loop can write into it."""
    ok = (type(out) is np.ndarray and out.dtype == np.float64 and out.flags.c_contiguous
          and out.flags.aligned and out.flags.writeable)
    return out if ok else None


def _ndarray(core, args, out, where, errors, return_errors):
    shape = _shape(args, where)
    if out is not None:
        if not isinstance(out, np.ndarray):
            raise TypeError("out must be a numpy array")
        if out.shape != shape:
            raise ValueError(f"out has the shape {out.shape}, the result {shape}")
        # An input that overlaps out is read from a copy, as numpy's ufuncs do.
        args = [a.copy() if isinstance(a, np.ndarray) and np.may_share_memory(a, out) else a
                for a in args]
    codes = np.zeros(shape, np.int32) if return_errors else None
    stop = errors == "raise"
    positions = None
    if where is True:
        direct = _direct(out)
        values, count, first, error, text = core(*args, direct, codes, stop, None)
        if out is not None and direct is None:
            np.copyto(out, values, casting="same_kind")
            values = out
    else:
        where = np.asarray(where)
        if where.dtype != bool:
            raise TypeError(f"where must be booleans, not {where.dtype}")
        chosen = np.broadcast_to(where, shape)
        picked = [None if a is None else np.broadcast_to(np.asarray(a), shape)[chosen]
                  for a in args]
        part_codes = np.zeros(len(picked[0]) if picked else 0, np.int32) if return_errors else None
        part, count, first, error, text = core(*picked, None, part_codes, stop, None)
        values = np.full(shape, np.nan) if out is None else out
        values[chosen] = part
        if return_errors:
            codes[chosen] = part_codes
        positions = np.flatnonzero(chosen) if count else None
        if out is None and shape == ():
            values = float(values)
    if count:
        _report(errors, count, first, error, text, shape, positions)
    if return_errors:
        return values, (int(codes) if codes.shape == () and out is None else codes)
    return values


def _masked(core, args, out, where, errors, return_errors):
    shape = _shape(args, where)
    mask = np.zeros(shape, bool)
    for a in args:
        if isinstance(a, np.ma.MaskedArray):
            mask |= np.ma.getmaskarray(a)
    if isinstance(where, np.ma.MaskedArray):
        where = where.filled(False)
    data = [np.ma.getdata(a) if isinstance(a, np.ma.MaskedArray) else a for a in args]
    chosen = ~mask if where is True else ~mask & np.asarray(where)
    target = None if out is None else np.ma.getdata(out)
    result = _ndarray(core, data, target, chosen, errors, return_errors)
    values, codes = result if return_errors else (result, None)
    if isinstance(out, np.ma.MaskedArray):
        out.mask = mask
        values = out
    elif out is None:
        values = np.ma.MaskedArray(values, mask=mask)
    if return_errors:
        return values, np.ma.MaskedArray(codes, mask=mask)
    return values


def _pandas(core, args, out, where, errors, return_errors):
    import pandas as pd

    if out is not None:
        raise TypeError("out= takes numpy arrays; a pandas result is a new Series or DataFrame")
    framed = [a for a in (*args, where) if isinstance(a, (pd.Series, pd.DataFrame))]
    if len({isinstance(a, pd.DataFrame) for a in framed}) > 1:
        raise TypeError("Series and DataFrames do not mix: give the Series as a DataFrame column")
    # Labels are aligned as pandas aligns the operands of its ufuncs (the
    # union of the indexes, and of the columns; NaN where one has no value).
    template = framed[0]
    for other in framed[1:]:
        template, _ = template.align(other, join="outer")
    frame = isinstance(template, pd.DataFrame)

    def values_of(a):
        if not isinstance(a, (pd.Series, pd.DataFrame)):
            return a
        if frame:
            a = a.reindex(index=template.index, columns=template.columns)
        else:
            a = a.reindex(template.index)
        return a.to_numpy()

    result = apply(core, [values_of(a) for a in args], None,
                   where if where is True else values_of(where), errors, return_errors)

    def wrap(values):
        if frame:
            return pd.DataFrame(values, index=template.index, columns=template.columns)
        names = {a.name for a in framed}
        return pd.Series(values, index=template.index, name=names.pop() if len(names) == 1 else None)

    if return_errors:
        return wrap(result[0]), wrap(result[1])
    return wrap(result)


def _dask(core, args, out, where, errors, return_errors):
    import dask.array as da

    if out is not None:
        raise TypeError("out= takes numpy arrays; a dask result is a new dask array")
    operands = list(args) + ([] if where is True else [where])
    arrays = [i for i, a in enumerate(operands) if a is not None and np.ndim(a) > 0]
    blocks = da.broadcast_arrays(*(da.asarray(operands[i]) for i in arrays))
    ndim = blocks[0].ndim if blocks else 0

    def block(*parts, block_info=None):
        given = list(operands)
        for i, part in zip(arrays, parts):
            given[i] = part
        chosen = True if where is True else given.pop()
        try:
            result = apply(core, given, None, chosen, errors, return_errors)
        except ComputationError as failure:
            # The index within the block, made the index within the whole array.
            if failure.index is not None and block_info:
                starts = [start for start, _ in block_info[0]["array-location"]]
                failure.index = tuple(i + s for i, s in zip(failure.index, starts))
                failure.args = (f"{failure.code}: {failure.message} (at index {failure.index})",)
            raise
        if return_errors:
            return np.stack([np.asarray(result[0], float), np.asarray(result[1], float)])
        return np.asarray(result, float)

    if not return_errors:
        return da.map_blocks(block, *blocks, dtype=np.float64, meta=np.empty((0,) * ndim))
    both = da.map_blocks(block, *blocks, new_axis=0, chunks=((2,),) + blocks[0].chunks,
                         dtype=np.float64, meta=np.empty((0,) * (ndim + 1)))
    return both[0], both[1].astype(np.int32)


def _xarray(core, args, out, where, errors, return_errors):
    import xarray as xr

    if out is not None:
        raise TypeError("out= takes numpy arrays; an xarray result is a new DataArray")
    operands = list(args) + ([] if where is True else [where])
    arrays = [i for i, a in enumerate(operands) if a is not None and np.ndim(a) > 0]

    def inner(*parts):
        given = list(operands)
        for i, part in zip(arrays, parts):
            given[i] = part
        chosen = True if where is True else given.pop()
        return apply(core, given, None, chosen, errors, return_errors)

    return xr.apply_ufunc(inner, *(operands[i] for i in arrays), dask="allowed",
                          output_core_dims=[[], []] if return_errors else [[]])
