#!/usr/bin/env python3
"""The requests of requests.csv as bcross-calc command lines (each a batch of
one), against the library's answers (answers.csv, written by
frontends_library): the same value (the double engine's shortest decimal
read back is the library's double; the single engine's six decimals are its
float to six decimals), the same error number and meaning (exit 1), and a usage error
(exit 2) where the table marks one.

usage: calculator_run.py REQUESTS.csv ANSWERS.csv [EMULATOR...] BCROSS_CALC
"""
import csv
import subprocess
import sys

SIX = ("A", "B", "C", "D")


def command(calc, row):
    """The calculator's command line for a row."""
    args = [*calc, "solve" if row["for"] else "prob", row["kind"]]
    if row["for"]:
        args += ["--for", row["for"]]
    for name in SIX:
        if row[name]:
            args += [f"-{name}", row[name]]
    for name in ("lower", "upper"):
        if row[name]:
            args.append(f"--{name}={row[name].replace(':', ',')}")
    for name in ("drift", "scale", "start", "end", "horizon"):
        if row[name]:
            args.append(f"--{name}={row[name]}")
    for name in ("P", "Q"):
        if row[name]:
            args += [f"-{name}", row[name]]
    if row["crossing"] == "1":
        args.append("--crossing")
    return args + ["--engine", row["engine"]]


def disagreement(calc, row, answer):
    """What the calculator does otherwise than the table and the library, or None."""
    run = subprocess.run(command(calc, row), capture_output=True, text=True, check=False)
    said = f"exit {run.returncode}, out {run.stdout.strip()!r}, err {run.stderr.strip()!r}"
    if row["usage"] == "1":
        return None if run.returncode == 2 and not run.stdout else f"a usage error expected: {said}"
    if answer is None:
        return f"no answer of the library: {said}"
    error = int(answer["error"])
    if error:
        ok = run.returncode == 1 and run.stderr == f"bcross-calc: {error}: {answer['message']}\n"
        return None if ok else f"error {error} expected: {said}"
    if run.returncode != 0:
        return f"the value {answer['value']} expected: {said}"
    value = float(answer["value"])
    if row["engine"] == "single":
        expected = f"{value:.6f}"
        return None if run.stdout == expected + "\n" else f"{expected} expected: {said}"
    return None if float(run.stdout) == value else f"{answer['value']} expected: {said}"


def main():
    requests, answers, *calc = sys.argv[1:]
    with open(answers) as f:
        known = {a["name"]: a for a in csv.DictReader(f)}
    failures = 0
    rows = 0
    with open(requests) as f:
        for row in csv.DictReader(f):
            if row["name"] not in known and row["usage"] != "1":
                continue  # a request of an engine this build lacks
            rows += 1
            problem = disagreement(calc, row, known.get(row["name"]))
            if problem:
                failures += 1
                print(f"{row['name']}: {' '.join(command(calc, row)[len(calc):])}: {problem}")
    print(f"{rows} requests, {failures} disagree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
