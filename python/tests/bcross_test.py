"""Tests of the Python module: its values against the calculator's, numpy
broadcasting, failures as NaN or ComputationError, solves, and threads.

Run by ctest (python_module) with PYTHONPATH set to the build tree's package
and BCROSS_CALC naming the calculator.
"""

import csv
import io
import math
import os
import re
import subprocess
import sys
import threading
import time
import warnings
import _thread

import numpy as np
import pytest

import bcross

# (kind, for, A, B, C, D, P): every branch of the entry routines (windows from
# 0, later windows, a single time, the bridge's reversal of time), failures,
# and a solve of every parameter the single-precision engine offers.
CASES = [
    ("wiener", "", 0, 1, 1, "", ""),
    ("wiener", "", 1, 2, 1, "", ""),
    ("wiener", "", 0.5, 3, 0.3, "", ""),
    ("wiener", "", 2, 2, 1, "", ""),
    ("wiener", "", 0, 0, 1, "", ""),
    ("wiener2", "", 0, 1, 1, "", ""),
    ("wiener2", "", 1, 2, 1, "", ""),
    ("wiener2", "", 0.2, 0.6, 0.05, "", ""),
    ("line", "", 0, 1, 1, 0.5, ""),
    ("line", "", 0.5, 2, 1, -0.2, ""),
    ("line", "", 2, 2, 1, 0.5, ""),
    ("line2", "", 0, 1, 1, 0.5, ""),
    ("line2", "", 0.5, 1.5, 1, 0.3, ""),
    ("bridge", "", 0, 1, 1, "", ""),
    ("bridge", "", 0, 0.5, 1, "", ""),
    ("bridge", "", 0.2, 0.7, 0.8, "", ""),
    ("bridge", "", 0.3, 1, 0.5, "", ""),
    ("bridge2", "", 0, 1, 1, "", ""),
    ("bridge2", "", 0.2, 0.6, 1, "", ""),
    ("wiener", "", 2, 1, 1, "", ""),           # 101
    ("wiener2", "", -1, 1, 1, "", ""),         # 101
    ("bridge", "", 0, 1.5, 1, "", ""),         # 102
    ("wiener", "", 1, 1.0001, 1, "", ""),      # 121
    ("wiener", "C", 0, 1, "", "", 0.5),
    ("wiener", "A", "", 2, 1, "", 0.6),
    ("wiener", "B", 0.5, "", 1, "", 0.4),
    ("wiener2", "C", 0.5, 1.5, "", "", 0.3),
    ("bridge", "C", 0, 1, "", "", 0.9),
    ("bridge2", "B", 0.1, "", 0.8, "", 0.6),
    ("line", "C", 0, 1, "", 0.5, 0.7),
    ("line2", "D", 0, 1, 1, "", 0.5),
    ("wiener", "C", 0, 100, "", "", 0.9),      # 131
    ("bridge", "C", 0.2, 0.7, "", "", 0.9999),  # 132
]


def calculator_records(cases):
    """The calculator's records (--full) for the cases, in order."""
    text = io.StringIO()
    writer = csv.writer(text, lineterminator="\n")
    writer.writerow(["kind", "for", "A", "B", "C", "D", "P"])
    writer.writerows(cases)
    run = subprocess.run([os.environ["BCROSS_CALC"], "batch", "--engine", "single", "--full"],
                         input=text.getvalue(),
                         capture_output=True, text=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return list(csv.DictReader(io.StringIO(run.stdout)))


def call(kind, solve_for, A, B, C, D, P, **options):
    numbers = {name: float(value) for name, value in zip("ABCDP", (A, B, C, D, P))
               if value != ""}
    if not solve_for:
        return bcross.prob(kind, numbers["A"], numbers["B"], numbers["C"], numbers.get("D", 0.0),
                           **options)
    return bcross.solve(kind, solve_for, **numbers, **options)


def test_values_and_errors_are_the_calculators():
    records = calculator_records(CASES)
    assert len(records) == len(CASES)
    for case, record in zip(CASES, records):
        value = call(*case, engine="single")
        assert type(value) is float
        if record["error"]:
            assert math.isnan(value), case
            with pytest.raises(bcross.ComputationError) as raised:
                call(*case, engine="single", errors="raise")
            assert raised.value.code == int(record["error"]), case
            assert raised.value.message == record["message"], case
            assert raised.value.index is None
            assert str(raised.value) == f"{record['error']}: {record['message']}"
        else:
            # The shortest decimal of the single-precision result, read back.
            assert value == float(np.float32(record["result"])), case


def test_crossing_is_one_minus_the_probability():
    C = np.array([0.25, 1.0, 3.0])
    for kind in ("wiener", "line2", "bridge2"):
        P = bcross.prob(kind, 0.2, 0.9, C, 0.5)
        Q = bcross.prob(kind, 0.2, 0.9, C, 0.5, crossing=True)
        np.testing.assert_allclose(P + Q, 1.0, rtol=0, atol=4e-16)
        assert (Q != 1.0 - P).any() or kind == "wiener", kind  # computed, not 1 - P


class TestEngines:
    """engine="precise" (the default) and "single"; precise=, the older
    spelling, mapped to them with a DeprecationWarning."""

    def test_the_default_is_the_double_precision_engine(self):
        # P{ W(t) < 1 for 1 < t < 2 } = 0.57797996960737...; the single
        # engine's REAL 0.57797998 widened to a double.
        assert bcross.prob("wiener", 1, 2, 1) == 0.5779799696073724
        assert bcross.prob("wiener", 1, 2, 1, engine="precise") == 0.5779799696073724
        assert bcross.prob("wiener", 1, 2, 1, engine="single") == 0.5779799818992615
        # The 0.99999 tail: C = 4.417173413470006 (the single engine's bisection 4.4375).
        assert bcross.solve("wiener", "C", P=0.99999, A=0, B=1) == pytest.approx(4.417173413470006,
                                                                                 rel=1e-15)
        assert bcross.solve("wiener", "C", P=0.99999, A=0, B=1, engine="single") == 4.4375

    @pytest.mark.parametrize("precise, engine", [(True, "precise"), (False, "single")])
    def test_precise_is_mapped_with_a_deprecation_warning(self, precise, engine):
        with pytest.warns(DeprecationWarning, match=f'precise= is deprecated: give engine="{engine}"'):
            value = bcross.prob("wiener", 1, 2, 1, precise=precise)
        assert value == bcross.prob("wiener", 1, 2, 1, engine=engine)
        with pytest.warns(DeprecationWarning):
            found = bcross.solve("wiener", "C", P=0.9, A=0, B=1, precise=precise)
        assert found == bcross.solve("wiener", "C", P=0.9, A=0, B=1, engine=engine)
        with pytest.warns(DeprecationWarning):  # the same engine named twice
            assert bcross.prob("wiener", 1, 2, 1, precise=precise, engine=engine) == value

    @pytest.mark.parametrize("call, error, text", [
        (lambda: bcross.prob("wiener", 0, 1, 1, engine="double"), ValueError,
         r'engine must be "precise" or "single", not .double.'),
        (lambda: bcross.solve("wiener", "C", P=0.5, A=0, B=1, engine=None), ValueError,
         "engine must be"),
        (lambda: bcross.prob("wiener", 0, 1, 1, engine="single", precise=True), TypeError,
         "disagree"),
        (lambda: bcross.prob("wiener", 0, 1, 8, engine="single", crossing=True), ValueError,
         r'crossing=True needs the double-precision engine \(not engine="single"\)'),
        (lambda: bcross.solve("wiener", "C", Q=1e-9, A=0, B=1, engine="single"), ValueError,
         "a crossing target Q needs the double-precision engine"),
    ])
    def test_usage_errors(self, call, error, text):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            with pytest.raises(error, match=text):
                call()


class TestBroadcasting:
    def test_shapes_combine_as_for_a_ufunc(self):
        A = np.array([[0.0], [0.5], [1.0]])    # (3, 1)
        C = [0.5, 1.0]                          # (2,)
        P = bcross.prob("wiener", A, 2.0, C)
        assert P.shape == (3, 2) and P.dtype == np.float64
        for i in range(3):
            for j in range(2):
                assert P[i, j] == bcross.prob("wiener", A[i, 0], 2.0, C[j])

    def test_every_argument_can_carry_the_shape(self):
        grid = np.array([0.3, 0.6])
        for position in range(4):
            args = [0.1, 0.9, 1.0, 0.5]
            args[position] = grid + args[position]
            P = bcross.prob("line2", *args)
            expected = [bcross.prob("line2", *[a[k] if i == position else a
                                              for i, a in enumerate(args)]) for k in range(2)]
            assert P.tolist() == expected

    def test_strided_and_transposed_inputs(self):
        C = np.linspace(0.1, 3.0, 24).reshape(4, 6)
        B = np.linspace(1.0, 2.0, 6)
        direct = bcross.prob("wiener2", 0.5, B, C)
        assert np.array_equal(bcross.prob("wiener2", 0.5, B[None, :], C.T.copy().T), direct)
        assert np.array_equal(bcross.prob("wiener2", 0.5, B, np.asfortranarray(C)), direct)
        assert np.array_equal(bcross.prob("wiener2", 0.5, B[::2], C[:, ::2]), direct[:, ::2])
        assert np.array_equal(bcross.prob("wiener2", 0.5, B[::-1], C[::-1, ::-1]),
                              direct[::-1, ::-1])

    def test_scalars_give_a_float_and_arrays_an_array(self):
        assert type(bcross.prob("wiener", 1, 2, 1)) is float
        assert type(bcross.prob("wiener", np.float32(1), np.int64(2), np.array(1.0))) is float
        assert bcross.prob("wiener", [1], 2, 1).shape == (1,)
        assert bcross.prob("wiener", 1, 2, np.empty((0, 3))).shape == (0, 3)
        assert type(bcross.solve("wiener", "C", P=0.5, A=0, B=1)) is float

    def test_shapes_that_do_not_broadcast(self):
        with pytest.raises(ValueError, match=r"broadcast.*\(2,\) \(3,\)"):
            bcross.prob("wiener", [0, 1], [2, 3, 4], 1)

    @pytest.mark.parametrize("C", ["one", ["1.5"], 1 + 2j, np.array([1.0], dtype=complex),
                                   np.datetime64("2026-01-01")])
    def test_inputs_that_are_not_real_numbers(self, C):
        with pytest.raises(TypeError, match="C must be a real number"):
            bcross.prob("wiener", 0, 1, C)

    def test_inputs_that_convert_to_float(self):
        from decimal import Decimal
        expected = bcross.prob("wiener", 0, 1, 1.0)
        for C in (True, np.int8(1), np.uint64(1), np.float16(1), Decimal(1), np.array([1], object)):
            assert bcross.prob("wiener", 0, 1, C) == pytest.approx(expected, abs=0), C


class TestFailures:
    def test_failed_elements_are_nan_and_the_others_kept(self):
        P = bcross.prob("wiener", [0.0, 2.0, 1.0, -1.0], 1.5, 1.0)
        assert np.isnan(P[[1, 3]]).all()
        assert P[0] == bcross.prob("wiener", 0, 1.5, 1) and P[2] == bcross.prob("wiener", 1, 1.5, 1)

    def test_raise_names_the_first_failure_in_c_order(self):
        A = np.zeros((3, 4))
        A[2, 1] = A[1, 3] = 5.0  # the window 5 < t < 1
        with pytest.raises(bcross.ComputationError) as raised:
            bcross.prob("wiener", A, 1.0, 1.0, errors="raise")
        error = raised.value
        assert (error.code, error.index) == (101, (1, 3))
        assert error.message == "the window must satisfy 0 <= A <= B"
        assert str(error) == "101: the window must satisfy 0 <= A <= B (at index (1, 3))"
        assert isinstance(error, ArithmeticError)

    def test_a_request_the_engine_does_not_offer_always_raises(self):
        # The drift between two lines (P is not monotone in it): 141 whatever errors says.
        with pytest.raises(bcross.ComputationError) as raised:
            bcross.general_solve("drift", P=[0.5, 0.6], A=0, B=1, lower=-1, upper=1, errors="nan")
        assert raised.value.code == 141 and raised.value.index == (0,)
        # The double-precision engine solves the lines for A and B too.
        A = bcross.solve("line", "A", P=0.85, B=1, C=1, D=0.5)
        assert bcross.prob("line", A, 1, 1, 0.5) == pytest.approx(0.85, abs=1e-14)

    @pytest.mark.parametrize("call, error, text", [
        (lambda: bcross.prob("brownian", 0, 1, 1), ValueError, "unknown kind 'brownian'"),
        (lambda: bcross.prob("wiener", 0, 1, 1, errors="ignore"), ValueError, "errors must be"),
        (lambda: bcross.prob("wiener", 0, 1, 1, threads=0), ValueError, "threads must be"),
        (lambda: bcross.solve("wiener", "D", P=0.5, A=0, B=1, C=1), ValueError,
         r'unknown must be one of "C", "A" or "B" for wiener'),
        (lambda: bcross.solve("line", "E", P=0.5, A=0, B=1, C=1), ValueError,
         r'"C", "D", "A" or "B" for line'),
        (lambda: bcross.solve("wiener", "C", A=0, B=1), TypeError, "exactly one of P and Q"),
        (lambda: bcross.solve("wiener", "C", P=0.5, Q=0.5, A=0, B=1), TypeError, "exactly one"),
        (lambda: bcross.solve("wiener", "C", P=0.5, A=0, B=1, C=2), TypeError, "C is the unknown"),
        (lambda: bcross.solve("wiener", "C", P=0.5, A=0), TypeError, "B is missing"),
        (lambda: bcross.solve("line2", "D", P=0.5, A=0, B=1), TypeError, "C is missing"),
        # an unknown the engine does not solve for, as the calculator refuses it
        (lambda: bcross.solve("line", "A", P=0.5, B=1, C=1, D=0.5, engine="single"), ValueError,
         r'line cannot be solved for "A" by the single-precision engine \(only for "C" or "D"\)'),
        (lambda: bcross.general_solve("drift", P=0.5, A=0, B=1, upper=1, end=0.0), ValueError,
         r'pinned cannot be solved for "drift" \(only for "lower-c", .* or "B"\)'),
        (lambda: bcross.general_solve("C", P=0.5, A=0, B=1, upper=1), ValueError,
         r'unknown must be one of "lower-c", "lower-d", "upper-c", "upper-d", "A", "B" or "drift"'),
        # a target outside [0, 1] is a usage error, as the calculator's (exit 2)
        (lambda: bcross.solve("wiener", "C", P=1.5, A=0, B=1), ValueError,
         r"P must lie in \[0, 1\], not 1.5"),
        (lambda: bcross.solve("wiener", "C", Q=[0.5, -0.25], A=0, B=1), ValueError,
         r"Q must lie in \[0, 1\], not -0.25"),
        (lambda: bcross.general_solve("upper-c", P=2, A=0, B=1, upper=(None, 0)), ValueError,
         r"P must lie in \[0, 1\]"),
        (lambda: bcross.general_solve("upper-c", Q=-1, A=0, B=1, upper=(None, 0)), ValueError,
         r"Q must lie in \[0, 1\]"),
    ])
    def test_usage_errors(self, call, error, text):
        with pytest.raises(error, match=text):
            call()


class TestProgress:
    # About a third of a second of elements on one thread (a narrowing band
    # over a late window, a third of a millisecond each).
    LONG = dict(kind="line2", A=29.553091293898994, B=81.96676325859772,
                C=np.full(1000, 759.8904847546389), D=-9.042975690769273, threads=1)

    def test_a_tqdm_bar_where_tqdm_is_installed(self, capsys):
        pytest.importorskip("tqdm")
        values = bcross.prob(**self.LONG, progress=True)
        np.testing.assert_array_equal(values, bcross.prob(**self.LONG))
        err = capsys.readouterr().err
        assert "100%" in err and "elements" in err and not err.startswith("bcross:")

    def test_a_line_on_standard_error_without_tqdm(self, capsys, monkeypatch):
        monkeypatch.setitem(sys.modules, "tqdm", None)  # import tqdm fails
        values = bcross.prob(**self.LONG, progress=True)
        np.testing.assert_array_equal(values, bcross.prob(**self.LONG))
        err = capsys.readouterr().err
        updates = err.split("\r")[1:]
        assert len(updates) >= 2, err  # during the call, and its end
        assert re.fullmatch(r"bcross: \d[\d,]* of 1,000 elements \(\d+%\), [\d.]+ s, about \d+ s left *",
                            updates[0]), updates[0]
        assert re.fullmatch(r"bcross: 1,000 of 1,000 elements \(100%\), [\d.]+ s *\n", updates[-1])

    def test_every_function_takes_it_and_a_short_call_shows_nothing(self, capsys):
        assert bcross.prob("wiener", 0, 1, 1, progress=True) == bcross.prob("wiener", 0, 1, 1)
        bcross.solve("wiener", "C", P=[0.5, 0.9], A=0, B=1, progress=True)
        bcross.general(0, 1, upper=1, progress=True)
        bcross.general_solve("upper-c", P=0.5, A=0, B=1, upper=(None, 0), progress=True)
        bcross.curve(1.0, upper=([0.0, 1.0], [1.0, 1.0]), progress=True)
        assert capsys.readouterr().err == ""

    def test_an_exception_of_the_bar_ends_the_call(self, monkeypatch):
        def fail(self, done, total):
            raise RuntimeError("the bar broke")

        monkeypatch.setattr(bcross._progress.Bar, "update", fail)
        with pytest.raises(RuntimeError, match="the bar broke"):
            bcross.prob(**self.LONG, progress=True)


class TestSolve:
    @pytest.mark.parametrize("kind, unknown, given, P", [
        ("wiener", "C", dict(A=0.0, B=1.0), [0.2, 0.5, 0.8]),
        ("wiener", "A", dict(B=2.0, C=1.0), [0.55, 0.6, 0.7]),
        ("wiener2", "B", dict(A=0.5, C=1.5), [0.2, 0.5, 0.8]),
        ("bridge", "C", dict(A=0.2, B=0.7), [0.2, 0.5, 0.8]),
        ("bridge2", "A", dict(B=0.9, C=0.8), [0.5, 0.6, 0.7]),
        ("line", "C", dict(A=0.0, B=1.0, D=0.5), [0.2, 0.5, 0.8]),
        ("line2", "D", dict(A=0.0, B=1.0, C=1.0), [0.4, 0.6, 0.9]),
    ])
    def test_the_probability_at_the_solution_is_the_target(self, kind, unknown, given, P):
        P = np.array(P)
        found = bcross.solve(kind, unknown, P=P, **given)
        assert found.shape == (3,) and not np.isnan(found).any()
        for target, value in zip(P, found):
            parameters = dict(given, **{unknown: value})
            D = parameters.get("D", 0.0)
            reached = bcross.prob(kind, parameters["A"], parameters["B"], parameters["C"], D)
            assert reached == pytest.approx(target, abs=1e-5)
            assert value == bcross.solve(kind, unknown, P=target, **given)

    def test_targets_and_parameters_broadcast(self):
        found = bcross.solve("wiener", "C", P=[[0.3], [0.6]], A=0.0, B=[1.0, 2.0, 4.0])
        assert found.shape == (2, 3)
        assert found[1, 2] == bcross.solve("wiener", "C", P=0.6, A=0, B=4)
        assert (np.diff(found, axis=1) > 0).all()  # a longer window needs a higher level

    def test_line_slope_defaults_to_zero(self):
        assert bcross.solve("line", "C", P=0.5, A=0, B=1) == bcross.solve("line", "C", P=0.5,
                                                                          A=0, B=1, D=0)


class TestThreads:
    @staticmethod
    def mixed_grid():
        # Cheap and costly elements and failures spread over a 2-D array
        # whose inputs are laid out differently (C order, Fortran order, a
        # broadcast row), so that every thread starts its blocks mid-row.
        rng = np.random.default_rng(7)
        shape = (50, 80)
        A = rng.choice([0.0, 0.25, 1.0], shape)
        B = A + rng.uniform(0.1, 2.0, shape)
        B.flat[rng.integers(0, B.size, 20)] = -1.0  # failures (101)
        C = np.asfortranarray(rng.uniform(0.05, 3.0, shape))
        return A, B, C

    def test_every_thread_count_gives_the_same_array(self):
        A, B, C = self.mixed_grid()
        one = bcross.prob("wiener2", A, B, C, threads=1)
        assert np.isnan(one).sum() > 0
        for threads in (2, 7, None):
            assert np.array_equal(bcross.prob("wiener2", A, B, C, threads=threads), one,
                                  equal_nan=True)
        row = C[3]  # broadcast along the first axis
        expected = bcross.prob("wiener2", A, B, np.tile(row, (A.shape[0], 1)), threads=1)
        assert np.array_equal(bcross.prob("wiener2", A, B, row), expected, equal_nan=True)

    def test_raise_reports_the_first_failure_whatever_the_threads(self):
        A, B, C = self.mixed_grid()
        first = tuple(int(i) for i in np.argwhere(B < 0)[0])
        for threads in (1, 5, None):
            with pytest.raises(bcross.ComputationError) as raised:
                bcross.prob("wiener2", A, B, C, errors="raise", threads=threads)
            assert raised.value.index == first

    @pytest.mark.parametrize("threads", [1, None])
    @pytest.mark.parametrize("C, D, engine", [
        (np.full(1_000_000, 0.05), 0.0, "single"),  # a minute of 100-microsecond elements
        # Half a minute of elements of a third of a millisecond each (a
        # narrowing band over a late window; once tens of milliseconds, the
        # double engine now bounds every probability well below that).
        (np.full(100_000, 759.8904847546389), -9.042975690769273, "precise"),
    ])
    def test_an_interrupt_stops_a_long_call_at_once(self, threads, C, D, engine):
        A, B = (29.553091293898994, 81.96676325859772) if engine == "precise" else (0.5, 1.5)
        start = time.monotonic()
        bcross.prob("line2", A, B, C[:3], D, engine=engine, threads=1)
        element = (time.monotonic() - start) / 3
        fired = []

        def interrupt():
            fired.append(time.monotonic())
            _thread.interrupt_main()

        timer = threading.Timer(0.2, interrupt)
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                bcross.prob("line2", A, B, C, D, engine=engine, threads=threads)
            stopped = time.monotonic()
        finally:
            timer.cancel()
        # The loop looks every 50 ms and finishes the elements under way
        # (a few at once on a busy machine), far fewer than 64 of them.
        assert stopped - fired[0] < 0.3 + 4 * element

    def test_the_gil_is_released_while_computing(self):
        ticks = 0
        running = threading.Event()
        done = threading.Event()

        def count():
            nonlocal ticks
            running.set()
            while not done.is_set():
                ticks += 1

        counter = threading.Thread(target=count)
        counter.start()
        running.wait()
        try:
            before = ticks
            bcross.prob("wiener2", 0.5, 1.5, np.full(30000, 0.05), threads=1)
            during = ticks - before
        finally:
            done.set()
            counter.join()
        assert during > 1000


class TestPrecise:
    """The double-precision engine through the same loops."""

    def test_values_agree_with_the_single_engine(self):
        C = np.linspace(0.2, 3.0, 15)
        for kind, A, B, D in [("wiener", 0.0, 1.0, 0.0), ("wiener2", 0.5, 1.5, 0.0),
                              ("line", 0.0, 1.0, 0.5), ("line2", 0.5, 1.5, 0.3),
                              ("bridge", 0.2, 0.7, 0.0), ("bridge2", 0.0, 1.0, 0.0)]:
            single = bcross.prob(kind, A, B, C, D, engine="single")
            precise = bcross.prob(kind, A, B, C, D)
            assert np.allclose(precise, single, rtol=0, atol=3e-6), kind

    def test_the_crossing_probability_is_computed_directly(self):
        # P{ W(t) reaches C for some 0 < t < 1 } = erfc(C / sqrt(2)), far below
        # the spacing of P near 1.
        for C in (3.0, 6.0, 8.0):
            Q = bcross.prob("wiener", 0, 1, C, crossing=True)
            assert Q == pytest.approx(math.erfc(C / math.sqrt(2)), rel=1e-10)

    def test_a_crossing_target_is_solved(self):
        C = bcross.solve("wiener", "C", Q=[1e-3, 1e-9], A=0, B=1)
        Q = bcross.prob("wiener", 0, 1, C, crossing=True)
        assert Q == pytest.approx([1e-3, 1e-9], rel=1e-9)

# ---------------------------------------------------------------------------
# The general problem.

class TestGeneral:
    def test_closed_forms_and_broadcasting(self):
        # the bridge over its whole span below c: crossing exp(-2 (c - x)(c - y)/(s^2 T))
        x = np.array([0.0, 0.01, -0.02])
        y = np.array([[0.01], [0.02]])
        got = bcross.general(0, 0.01, upper=0.05, scale=0.2, start=x, end=y, horizon=0.01, crossing=True)
        assert got.shape == (2, 3)
        np.testing.assert_allclose(got, np.exp(-2 * (0.05 - x) * (0.05 - y) / (0.04 * 0.01)), rtol=1e-13)
        # W below 1 over [0, B]: 2 Phi(1/sqrt B) - 1
        B = np.array([0.5, 1.0, 4.0])
        np.testing.assert_allclose(bcross.general(0, B, upper=1.0),
                                   [math.erf(1 / math.sqrt(2 * b)) for b in B], rtol=1e-14)

    def test_lines_as_pairs_and_threads(self):
        drift = np.linspace(-1, 1, 2001)
        one = bcross.general(0.5, 2, lower=(-1, -0.25), upper=(2, 0.5), drift=drift, threads=1)
        many = bcross.general(0.5, 2, lower=(-1, -0.25), upper=(2, 0.5), drift=drift, threads=4)
        np.testing.assert_array_equal(one, many)
        mirrored = bcross.general(0.5, 2, lower=(-2, -0.5), upper=(1, 0.25), drift=-drift)
        np.testing.assert_allclose(one, mirrored, rtol=1e-13)

    def test_errors(self):
        assert math.isnan(bcross.general(0, 2, upper=1, end=0.0, horizon=1.0))
        with pytest.raises(bcross.ComputationError) as raised:
            bcross.general(0, [1, 2], upper=1, end=0.0, horizon=1.0, errors="raise")
        assert raised.value.code == 103 and raised.value.index == (1,)
        # no line: a usage error, as the calculator's (not NaN, not an error number)
        for call in (lambda: bcross.general(0, 1), lambda: bcross.general_solve("A", P=0.5, B=1)):
            with pytest.raises(ValueError, match="at least one of lower and upper"):
                call()
        with pytest.raises(ValueError):
            bcross.general(0, 1, upper=(1, 2, 3))
        with pytest.raises(TypeError):
            bcross.general_solve("upper-c", A=0, B=1, upper=(None, 0))

    def test_solves_give_back_the_probability(self):
        P = np.array([0.1, 0.5, 0.9])
        c = bcross.general_solve("upper-c", P=P, A=0, B=1, upper=(None, 0.0))
        np.testing.assert_allclose(bcross.general(0, 1, upper=c), P, rtol=1e-12)
        Q = 1e-100
        d = bcross.general_solve("upper-d", Q=Q, A=0, B=1, upper=(1.0, None), end=0.0)
        np.testing.assert_allclose(bcross.general(0, 1, upper=(1.0, d), end=0.0, crossing=True), Q, rtol=1e-10)


class TestPackage:
    def test_error_names_every_number_of_the_table(self):
        assert {int(e) for e in bcross.Error} == set(bcross._bcross.error_meanings)
        assert len(bcross.Error) == len(bcross._bcross.error_meanings)
        assert bcross.Error.WIENER_WINDOW == 101 and bcross.Error.CANCELLED == 145
        assert bcross.meaning(bcross.Error.WIENER_WINDOW) == "the window must satisfy 0 <= A <= B"
        with pytest.raises(bcross.ComputationError) as raised:
            bcross.prob("wiener", 2, 1, 1, errors="raise")
        assert raised.value.code == bcross.Error.WIENER_WINDOW

    def test_a_package_without_its_extension_says_how_to_build_it(self, tmp_path):
        package = tmp_path / "bcross"
        package.mkdir()
        here = os.path.dirname(bcross.__file__)
        for name in os.listdir(here):
            if name.endswith(".py"):
                with open(os.path.join(here, name)) as source:
                    (package / name).write_text(source.read())
        run = subprocess.run([sys.executable, "-c", "import bcross"], cwd=tmp_path, capture_output=True,
                             text=True, env={**os.environ, "PYTHONPATH": str(tmp_path)}, check=False)
        assert run.returncode == 1
        assert "the extension module _bcross is not built" in run.stderr
        assert "cmake --build build --target bcross_python" in run.stderr
        assert "circular import" not in run.stderr

    def test_the_version_is_the_projects(self):
        top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        with open(os.path.join(top, "CMakeLists.txt")) as cmake:
            version = re.search(r"project\(bcross\s+VERSION\s+([0-9.]+)", cmake.read()).group(1)
        assert bcross.__version__ == version

    def test_the_kinds_are_the_tables(self):
        # bcross.kinds: the rows of the library's table of kinds that prob and
        # solve take; the stubs' Literal holds the same names.
        assert bcross.kinds[:2] == ("wiener", "wiener2") and "brownian" not in bcross.kinds
        stub = open(os.path.join(os.path.dirname(bcross.__file__), "__init__.pyi")).read()

        def literal(name):
            return tuple(re.findall(r'"([\w-]+)"', re.search(rf"^{name} = Literal\[(.*)\]$", stub, re.M).group(1)))

        assert literal("Kind") == bcross.kinds
        # every unknown solve and general_solve take, as their refusals list them
        assert literal("Unknown") == ("C", "A", "B", "D")
        assert literal("GeneralUnknown") == ("lower-c", "lower-d", "upper-c", "upper-d", "A", "B", "drift")
        for kind in bcross.kinds:
            assert bcross.prob(kind, 0, 0.5, 1.0) > 0

    @pytest.mark.parametrize("args, status, out", [
        ([], 0, "usage: python3 -m bcross prob KIND"),
        (["prob", "wiener", "1", "2", "1"], 0, "0.5779799696073724\n"),
        (["prob", "wiener", "1", "2", "1", "--engine=single"], 0, "0.5779799818992615\n"),
        (["solve", "wiener", "C", "P=0.5", "A=0", "B=1"], 0, "0.6744897501960817\n"),
        (["solve", "wiener", "C", "P=0.5", "A=0", "B=1", "--precise"], 0, "0.6744897501960817\n"),
        (["solve", "wiener", "C", "P=0.5", "A=0", "B=1", "--engine=single"], 0,
         "0.6744899749755859\n"),
        (["prob", "wiener", "0", "1", "8", "--crossing"], 0, "1.2441921148543568e-15\n"),
        (["prob", "wiener", "0", "1", "8", "--crossing", "--engine=single"], 2, ""),
        (["solve", "wiener", "C", "P=1.5", "A=0", "B=1"], 2, ""),
        (["prob", "wiener", "1", "2", "1", "--engine=single", "--precise"], 2, ""),
        (["prob", "wiener", "1", "2", "1", "--engine=double"], 2, ""),
        (["prob", "wiener", "2", "1", "1"], 1, ""),
        (["prob", "wiener", "1"], 2, ""),
        (["--verbose"], 2, ""),
    ])
    def test_the_command_line(self, args, status, out):
        run = subprocess.run([sys.executable, "-m", "bcross", *args], capture_output=True,
                             text=True, check=False)
        assert run.returncode == status, run.stderr
        assert out in run.stdout
        if status:
            assert run.stderr and not run.stdout
