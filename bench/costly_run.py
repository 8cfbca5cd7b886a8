#!/usr/bin/env python3
"""The costly dialog run: late-window two-sided probabilities (Wiener process,
band, bridge) and the solves built on them, typed into bcross as a user would.

  bench/costly_run.py > input    writes the dialog input (deterministic)
  bench/costly_run.py BCROSS...  runs each program on it, checks that their
                                 standard output, standard error and exit
                                 status are identical, and prints CPU times
"""
import os
import random
import resource
import subprocess
import sys
import time


def dialog_input(seed=13):
    rng = random.Random(seed)
    lines = []

    def pass_(*values):
        lines.extend(str(v) for v in values)

    # Two-sided Wiener probabilities on late windows.
    for _ in range(40):
        a = round(rng.uniform(0.1, 2), 3)
        pass_(1, 1, round(rng.uniform(0.3, 3), 3), a, round(a + rng.uniform(0.1, 3), 3), "N")
    # Two-sided bridge probabilities inside (0, 1).
    for _ in range(40):
        a = round(rng.uniform(0.05, 0.6), 3)
        pass_(2, 1, round(rng.uniform(0.3, 1.5), 3), a, round(a + rng.uniform(0.05, 0.35), 3), "N")
    # Band with zero slope: the level C for a given probability (JOPT 9, D = 0).
    for p in (0.2, 0.3, 0.45, 0.6, 0.8):
        pass_(3, 3, 9, p, 0.5, 1.5, 0, "N")
    # Band slope on a late window (JOPT 10).
    for p in (0.3, 0.5, 0.7, 0.8, 0.9):
        pass_(3, 3, 10, p, 0.5, 1.5, 1, "N")
    # Two-sided Wiener window end (JOPT 6).
    for p in (0.1, 0.2, 0.4, 0.6, 0.8):
        pass_(3, 1, 6, p, 1.5, 0.5, "N")
    # Two-sided bridge window start (JOPT 5).
    for p in (0.52, 0.55, 0.65, 0.8, 0.9):
        pass_(4, 1, 5, p, 0.8, 0.7, "N")
    lines.append(5)
    return "".join(f"{v}\r\n" for v in lines).encode()


def run(program, data):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run([program], input=data, capture_output=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return (done.stdout, done.stderr, done.returncode), cpu, wall


def main():
    data = dialog_input()
    if len(sys.argv) == 1:
        sys.stdout.buffer.write(data)
        return 0
    rounds = int(os.environ.get("ROUNDS", "3"))
    results, times = {}, {p: [] for p in sys.argv[1:]}
    for _ in range(rounds):  # interleaved, so both see the same load
        for program in sys.argv[1:]:
            result, cpu, _ = run(program, data)
            results.setdefault(program, result)
            if result != results[program]:
                print(f"{program}: not the same from one run to the next")
                return 1
            times[program].append(cpu)
    first = sys.argv[1]
    for program in sys.argv[1:]:
        best = min(times[program])
        same = "identical" if results[program] == results[first] else "DIFFERENT"
        print(f"{program}: best CPU {best:.3f} s of {rounds}, "
              f"{best / min(times[first]):.3f} x the first; output {same}")
    return 0 if all(results[p] == results[first] for p in sys.argv[1:]) else 1


if __name__ == "__main__":
    sys.exit(main())
