#!/usr/bin/python3
"""Exact gradients of the diffusion model's log-density and distribution
function with the start and non-decision time variabilities (sw, st0) and of
F, by mpmath's numerical differentiation (mpmath.diff) of the exact values,
some 12 digits (a test at 1E-9 needs no more;
the quadratures inside the differences limit them).

The values are those of make_first_passage_cases.py: the density and F of
one trial by their series, the drift variability sv in closed form (the
density) or by quadrature over the drift (F), the start's average over
w +- sw/2 by mpmath's quadrature, the non-decision time's for the density in
closed form through F ((F(t - t0) - F(t - t0 - st0))/st0) and for F by
quadrature over the window. Nothing here sets its own precision below the
caller's: mpmath.diff raises the working precision and the functions must
follow it. A component is differentiated only where its parameter is
positive (at 0 the derivative in st0 is one-sided); the others are NaN.

Writes first_passage_gradients.h next to this script.
Run: /usr/bin/python3 make_first_passage_gradients.py
"""
import multiprocessing
import os
import re

import mpmath as mp

from make_first_passage_cases import F_drift, open_table, pdf_drift, write_table

NAMES = ("a", "v", "w", "t0", "sv", "sw", "st0")


def over_start(g, w, sw):
    return g(w) if sw == 0 else mp.quad(g, [w - sw / 2, w, w + sw / 2]) / sw


def model(of, a, v, w, t0, sv, sw, st0, t, side):
    """The density (of = "pdf") or F (of = "cdf") of a response."""
    if side:
        v, w = -v, 1 - w

    def cdf(tau):
        return over_start(lambda x: F_drift(a, v, sv, x, tau), w, sw)

    hi = t - t0
    if of == "pdf" and st0 == 0:
        return over_start(lambda x: pdf_drift(a, v, sv, x, hi), w, sw)
    if of == "cdf" and st0 == 0:
        return cdf(hi)
    lo = max(mp.mpf(0), hi - st0)
    if of == "pdf":
        return (cdf(hi) - cdf(lo)) / st0
    return mp.quad(cdf, [lo, lo + (hi - lo) / 4, hi]) / st0


def with_nan(name, digits):
    """Rewrites the table file `name` that open_table wrote: its NaNs as
    kNaN, its precision given as `digits`."""
    name = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with open(name) as h:
        text = h.read()
    with open(name, "w") as h:
        h.write(re.sub(r"\bnan\b", "kNaN", text).replace("(40 digits)", f"({digits} digits)"))


def gradient_row(c):
    """d log pdf (of = "pdf") or dF (of = "cdf") in the seven parameters."""
    of, side = c[0], c[-1]
    # diff works at twice this precision plus 20 bits, with a step of 2^-(prec + 10):
    # 38 digits for the values (the series themselves at 60), some 12 for the
    # derivatives (against 20 digits: 2E-13 apart at most)
    mp.mp.dps = 12
    x = [mp.mpf(y) for y in c[1:-1]]
    out = []
    for i in range(7):
        if i >= 4 and x[i] == 0:
            out.append(mp.nan)
            continue

        def g(y, i=i):
            z = list(x)
            z[i] = y
            value = model(of, *z, side)
            return mp.log(value) if of == "pdf" else value
        out.append(mp.diff(g, x[i]))
    return out


# (a, v, w, t0, sv, sw, st0) and the times u = (t - t0 - st0)/a^2 of each: the
# models whose values are quadratures of F (sv with st0, sw with st0 for the
# density; sv, sw, st0 for F) at one time only (each costs minutes).
MODELS = {
    "pdf": (((1.0, 0.5, 0.5, 0.25, 0.0, 0.2, 0.0), (0.05, 0.3, 2.0)),
            ((2.0, -1.5, 0.3, 0.125, 0.5, 0.3, 0.0), (0.05, 0.3, 2.0)),
            ((2.0, -1.5, 0.3, 0.25, 0.0, 0.0, 0.1), (0.05, 0.3, 2.0)),
            ((1.0, 4.0, 0.05, 0.0, 0.0, 0.05, 0.0), (0.05, 0.3, 2.0)),
            ((1.25, 1.0, 0.625, 0.25, 0.75, 0.0, 0.125), (0.3,)),
            ((1.0, 0.5, 0.45, 0.25, 0.0, 0.1, 0.1), (0.3,))),
    "cdf": (((1.0, 0.5, 0.5, 0.0, 0.0, 0.0, 0.0), (0.05, 0.3, 2.0)),
            ((1.5, 3.0, 0.2, 0.125, 0.0, 0.0, 0.0), (0.05, 0.3, 2.0)),
            ((1.0, -2.0, 0.7, 0.0, 0.0, 0.0, 0.0), (0.05, 0.3, 2.0)),
            ((1.5, 2.0, 0.4, 0.125, 1.0, 0.0, 0.0), (0.3,)),
            ((1.0, 0.5, 0.5, 0.25, 0.0, 0.2, 0.0), (0.3,)),
            ((2.0, -1.5, 0.3, 0.25, 0.0, 0.0, 0.1), (0.3,))),
}


def cases(of):
    out = []
    for (a, v, w, t0, sv, sw, st0), times in MODELS[of]:
        for u in times:
            for side in (0, 1):
                out.append((of, a, v, w, t0, sv, sw, st0, t0 + st0 + u * a * a, side))
    return out


def main():
    todo = cases("pdf") + cases("cdf")
    with multiprocessing.Pool(int(os.environ.get("JOBS", "4"))) as pool:
        rows = pool.map(gradient_row, todo, chunksize=1)
    n = len(cases("pdf"))
    with open_table("first_passage_gradients.h", "make_first_passage_gradients.py",
                    "exact gradients of the diffusion\n// model with sw and st0, and of F",
                    "first_passage_gradients") as h:
        h.write("inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();\n\n")
        comment = ("// d log f (density) and dF (distribution) in a, v, w, t0, sv, sw, st0 (NaN: a\n"
                   "// variability of 0, not differentiated).\n")
        write_table(h, comment, "DensityCase", "a, v, w, t0, sv, sw, st0, t", "gradient[7]",
                    [c[1:] for c in todo[:n]], rows[:n])
        write_table(h, "", "DistributionCase", "a, v, w, t0, sv, sw, st0, t", "gradient[7]",
                    [c[1:] for c in todo[n:]], rows[n:])
    with_nan("first_passage_gradients.h", 12)


if __name__ == "__main__":
    main()
