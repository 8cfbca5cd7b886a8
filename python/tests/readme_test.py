"""The examples of the README's Python section, run as doctests."""

import doctest
import os
import re
import subprocess
import sys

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


def test_the_dask_example_runs_as_a_script(tmp_path):
    # Run as a script, the example's worker processes import it again: without
    # its __main__ guard each would start a cluster of its own, and fail.
    pytest.importorskip("distributed")
    with open(README) as f:
        text = f.read()
    section = re.search(r"^### Grids beyond one machine\n(.*?)(?=^#)", text, re.S | re.M).group(1)
    script = re.search(r"^```\n(.*?)^```", section, re.S | re.M).group(1)
    assert 'if __name__ == "__main__":' in script
    path = tmp_path / "grid.py"
    path.write_text(script)
    run = subprocess.run([sys.executable, str(path)], capture_output=True, text=True, timeout=240,
                         check=False)
    assert run.returncode == 0, run.stderr[-2000:]
    assert run.stdout == "(1000, 1000)\n"
    # (unguarded, it wrote hundreds of thousands of lines of tracebacks; a
    # loaded machine may still log a few as the cluster closes)
    assert len(run.stderr.splitlines()) < 200, run.stderr[-2000:]
