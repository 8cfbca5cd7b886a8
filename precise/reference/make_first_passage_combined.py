#!/usr/bin/python3
"""Exact densities and distribution functions of the diffusion model with
two or three inter-trial variabilities at once (sv with sw, sv with st0, sw
with st0, all three), 30 digits: the values of
make_first_passage_gradients.py's model() (the start's average by mpmath's
quadrature, the non-decision time's for the density in closed form through
F, for F by quadrature over the window; sv in closed form for the density,
by quadrature over the drift for F).

Writes first_passage_combined.h next to this script.
Run: /usr/bin/python3 make_first_passage_combined.py
"""
import multiprocessing
import os

import mpmath as mp

from make_first_passage_cases import open_table, write_table
from make_first_passage_gradients import model, with_nan

MODELS = (  # (a, v, w, t0, sv, sw, st0, with F)
    (1.0, 0.5, 0.45, 0.25, 0.0, 0.1, 0.1, True),
    (1.25, 1.0, 0.625, 0.25, 0.75, 0.25, 0.0, True),
    (1.25, -1.0, 0.375, 0.25, 0.75, 0.0, 0.125, True),
    (1.0, 0.75, 0.5, 0.25, 0.5, 0.125, 0.125, False),
)


def cases():
    out = []
    for *m, with_F in MODELS:
        for u in (0.3,):
            for side in (0, 1):
                out.append((*m, m[3] + m[6] + u * m[0]**2, side, with_F))
    return out


def row(c):
    mp.mp.dps = 30
    *x, side, with_F = c
    x = [mp.mpf(y) for y in x]
    return [model("pdf", *x, side), model("cdf", *x, side) if with_F else mp.nan]


def main():
    todo = cases()
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        rows = pool.map(row, todo, chunksize=1)
    with open_table("first_passage_combined.h", "make_first_passage_combined.py",
                    "exact densities and F of the\n// diffusion model with several variabilities",
                    "first_passage_combined") as h:
        h.write("inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();\n\n")
        write_table(h, "// The density and F (NaN: not computed) with sv, sw and st0 together.\n",
                    "CombinedCase", "a, v, w, t0, sv, sw, st0, t", "density, F",
                    [c[:-1] for c in todo], rows)
    with_nan("first_passage_combined.h", 30)


if __name__ == "__main__":
    main()
