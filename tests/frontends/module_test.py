"""The requests of requests.csv sent to the Python module, against the
library's answers (answers.csv, written by frontends_library): the same
value bit for bit (the single engine's float widened, as the library's), the
same error number and meaning (ComputationError.code and .message), and a ValueError or TypeError
where the table marks a usage error (the calculator's exit 2).

Run by ctest (python_frontends) with BCROSS_REQUESTS and BCROSS_ANSWERS set.
"""

import csv
import math
import os

import pytest

import bcross


def table(path):
    with open(path) as f:
        return list(csv.DictReader(f))


ROWS = table(os.environ["BCROSS_REQUESTS"])
ANSWERS = {a["name"]: a for a in table(os.environ["BCROSS_ANSWERS"])}
GENERAL = ("brownian", "pinned")


def number(text):
    return None if text == "" else float(text)


def line(text):
    """None, or the (c, d) of "c:d" (None for the unknown one of a solve)."""
    if text == "":
        return None
    c, d = text.split(":")
    return number(c), number(d)


def call(row):
    """The module's call for a row, errors="raise"."""
    target = {"P": number(row["P"])} if row["P"] else {"Q": number(row["Q"])}
    crossing = row["crossing"] == "1"
    if row["kind"] in GENERAL:
        given = {name: number(row[name]) for name in ("drift", "scale", "start", "horizon")
                 if row[name]}
        if row["kind"] == "pinned":
            given["end"] = number(row["end"])
        lines = dict(lower=line(row["lower"]), upper=line(row["upper"]))
        if not row["for"]:
            return bcross.general(number(row["A"]), number(row["B"]), **lines, **given,
                                  crossing=crossing, errors="raise")
        return bcross.general_solve(row["for"], **target, A=number(row["A"]), B=number(row["B"]),
                                    **lines, **given, errors="raise")
    given = {name: number(row[name]) for name in "ABCD" if row[name]}
    if not row["for"]:
        return bcross.prob(row["kind"], given["A"], given["B"], given["C"], given.get("D", 0.0),
                           engine=row["engine"], crossing=crossing, errors="raise")
    return bcross.solve(row["kind"], row["for"], **target, **given, engine=row["engine"],
                        errors="raise")


@pytest.mark.parametrize("row", ROWS, ids=[row["name"] for row in ROWS])
def test_the_module_answers_as_the_library_and_the_calculator(row):
    if row["kind"] in GENERAL and row["engine"] == "single":
        pytest.skip("general() has the double-precision engine only: no engine to refuse")
    if row["engine"] == "single" and row["name"] not in ANSWERS:
        pytest.skip("the single-precision engine is not in this build")
    if row["usage"] == "1":
        with pytest.raises((ValueError, TypeError)):
            call(row)
        return
    answer = ANSWERS[row["name"]]
    error = int(answer["error"])
    if error:
        with pytest.raises(bcross.ComputationError) as raised:
            call(row)
        assert (raised.value.code, raised.value.message) == (error, answer["message"])
        return
    value = call(row)
    assert math.isfinite(value) and value == float(answer["value"])
