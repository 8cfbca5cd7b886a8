"""The engines of the build: the double-precision one always; the single one
where the build has it (BCROSS_SINGLE=1 in the environment, from CMake), and
otherwise a ComputationError 141 for any request to it."""

import os

import pytest

import bcross

SINGLE = os.environ["BCROSS_SINGLE"] == "1"


def test_precise_in_every_build_and_the_default():
    for engine in ({}, {"engine": "precise"}):
        assert bcross.prob("wiener", 1, 2, 1, **engine) == pytest.approx(0.5779799696073724,
                                                                         rel=1e-15)
        assert bcross.solve("wiener", "C", P=0.5, A=0, B=1, **engine) == pytest.approx(
            0.6744897501960817, rel=1e-15)


def test_single_engine_or_its_absence():
    if SINGLE:
        assert bcross.prob("wiener", 1, 2, 1, engine="single") == pytest.approx(0.57798, abs=5e-7)
        return
    for call in (lambda: bcross.prob("wiener", 1, 2, 1, engine="single"),
                 lambda: bcross.solve("wiener", "C", P=0.5, A=0, B=1, engine="single")):
        with pytest.raises(bcross.ComputationError) as failure:
            call()
        assert failure.value.code == 141
