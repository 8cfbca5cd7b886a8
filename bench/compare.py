#!/usr/bin/env python3
"""The benchmarks of two builds side by side, measured in one run.

  bench/compare.py BASE_BUILD NEW_BUILD [FILTER] [REPETITIONS]

Runs build/bench/bcross_bench of both builds in turns (one repetition of every
case each turn, so both see the same load), keeps the fastest CPU time of each
case and prints base, new and base/new (the speed-up). Cases only one build has
are shown with that build's time alone.
"""
import json
import subprocess
import sys


def run(build, filt):
    out = subprocess.run([f"{build}/bench/bcross_bench", f"--benchmark_filter={filt}",
                          "--benchmark_format=json", "--benchmark_min_time=0.2"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"]: b["cpu_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
            for b in json.loads(out)["benchmarks"]}


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    base, new = sys.argv[1], sys.argv[2]
    filt = sys.argv[3] if len(sys.argv) > 3 else "."
    reps = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    best = ({}, {})
    for _ in range(reps):
        for side, build in enumerate((base, new)):
            for name, t in run(build, filt).items():
                best[side][name] = min(t, best[side].get(name, t))
    names = list(best[0]) + [n for n in best[1] if n not in best[0]]
    print(f"{'case':58} {'base us':>11} {'new us':>11} {'speed-up':>9}")
    for n in names:
        b, c = best[0].get(n), best[1].get(n)
        ratio = f"{b / c:9.2f}" if b and c else ""
        print(f"{n:58} {b if b else float('nan'):11.3f} {c if c else float('nan'):11.3f} {ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
