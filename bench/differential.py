#!/usr/bin/env python3
"""Random requests through two builds of bcross-calc, compared byte for byte.

  bench/differential.py BASE_CALC NEW_CALC [N] [SEED]

Writes N random requests (default 20000) of every kind as one batch, runs both
programs with --full (the shortest decimal that reads back as the same REAL,
so equal text means equal bits), and compares standard output, standard error
and exit status. The requests mix ordinary values with the edges of each
routine: zero and negative slopes, narrow and wide bands, windows from 0, at a
single time and near 1, tiny and huge levels, infinities. Prints the counts
per kind and the first differing record; exit status 1 on any difference.
"""
import random
import subprocess
import sys
import tempfile

KINDS = ("wiener", "wiener2", "line", "line2", "bridge", "bridge2")


def level(rng):
    r = rng.random()
    if r < 0.02:
        return rng.choice(["0", "1E39", "-1E39", "1E-30", "-0.5", "100"])
    if r < 0.2:
        return f"{rng.uniform(0.001, 0.1):.6g}"
    return f"{rng.uniform(0.05, 4):.6g}"


def slope(rng):
    r = rng.random()
    if r < 0.3:
        return "0"
    if r < 0.4:
        return f"{-rng.uniform(0, 2):.6g}"
    if r < 0.42:
        return rng.choice(["1E39", "-1E39", "1E-20", "-0"])
    return f"{rng.uniform(0, 3):.6g}"


def window(rng, kind):
    top = 1.0 if kind.startswith("bridge") else rng.choice([1.0, 3.0, 20.0])
    r = rng.random()
    if r < 0.15:
        return "0", f"{rng.uniform(0, top):.6g}"
    if r < 0.2:
        t = f"{rng.uniform(0, top):.6g}"
        return t, t
    if r < 0.25 and kind.startswith("bridge"):
        return f"{rng.uniform(0, 1):.6g}", "1"
    a = rng.uniform(0.001, top)
    b = rng.uniform(a, top if rng.random() < 0.8 else a * 1.001 + 1e-6)
    if rng.random() < 0.03:
        a, b = b, a  # a bad window
    return f"{a:.6g}", f"{b:.6g}"


def request(rng):
    kind = rng.choice(KINDS)
    a, b = window(rng, kind)
    c = level(rng)
    d = slope(rng) if kind.startswith("line") else ""
    if rng.random() < 0.12:  # a solve
        choices = ["C", "A", "B"] if not kind.startswith("line") else ["C", "D"]
        target = rng.choice(choices)
        p = f"{rng.uniform(0.01, 0.99):.4g}"
        fields = {"A": a, "B": b, "C": c, "D": d}
        fields[target] = ""
        if target == "D":
            fields["C"] = f"{rng.uniform(0.3, 2):.4g}"
        return f"{kind},{target},{fields['A']},{fields['B']},{fields['C']},{fields['D']},{p}"
    return f"{kind},,{a},{b},{c},{d},"


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    base, new = sys.argv[1], sys.argv[2]
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 13)
    lines = ["kind,for,A,B,C,D,P"] + [request(rng) for _ in range(n)]
    with tempfile.NamedTemporaryFile("w", suffix=".csv") as batch:
        batch.write("\n".join(lines) + "\n")
        batch.flush()
        runs = [subprocess.run([exe, "batch", "--full", batch.name], capture_output=True)
                for exe in (base, new)]
    (old, cur) = runs
    same = (old.stdout, old.stderr, old.returncode) == (cur.stdout, cur.stderr, cur.returncode)
    counts = {}
    for line in lines[1:]:
        k = line.split(",")[0] + (" solve" if line.split(",")[1] else "")
        counts[k] = counts.get(k, 0) + 1
    print(f"{n} requests ({', '.join(f'{k} {v}' for k, v in sorted(counts.items()))}); "
          f"stdout {len(old.stdout)} bytes, stderr {len(old.stderr)} bytes: "
          + ("identical" if same else "DIFFERENT"))
    if not same:
        for i, (x, y) in enumerate(zip(old.stdout.splitlines(), cur.stdout.splitlines())):
            if x != y:
                print(f"first difference on line {i}:\n  {x.decode()}\n  {y.decode()}")
                break
        if old.stderr != cur.stderr:
            print("standard error differs")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
