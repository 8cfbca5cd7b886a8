"""The examples of the README's Python section, run as doctests."""

import doctest
import os
import re

import pytest

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def python_section():
    with open(README) as f:
        text = f.read()
    section = re.search(r"^## Python\n(.*?)(?=^## )", text, re.S | re.M).group(1)
    return "\n".join(re.findall(r"^```\n(.*?)^```", section, re.S | re.M))


def test_the_readme_examples():
    pytest.importorskip("pandas")
    pytest.importorskip("xarray")
    pytest.importorskip("dask.array")
    examples = python_section()
    assert ">>> import bcross" in examples
    test = doctest.DocTestParser().get_doctest(examples, {}, "README.md", README, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    assert runner.failures == 0 and runner.tries > 20
