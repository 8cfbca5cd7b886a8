#!/usr/bin/env python3
"""Fits the diffusion model of decisions to simulated trials by maximum
likelihood with the analytic gradient, and checks that the fit recovers the
true parameters.

    PYTHONPATH=build/python python3 examples/fit_ddm.py [--n 10000] [--seed 1] [--plot fit.png]

Simulates n trials (bcross.ddm.rvs, exact), minimises the negative
log-likelihood over a, v, w, t0 and sv with scipy.optimize's L-BFGS-B, the
gradient from bcross.ddm.grad_loglik, then takes the standard errors from
the observed information (the Hessian as central differences of the analytic
gradient). Exits with status 1 unless every estimate lies within three
standard errors of its true value (a fit's estimate is off by more than one
standard error a third of the time, by more than three once in 370). --plot
draws the fitted densities of both responses over the data's histogram (it
needs matplotlib, Debian's python3-matplotlib).
"""

import argparse
import sys

import numpy as np
from scipy import optimize

from bcross import ddm

NAMES = ("a", "v", "w", "t0", "sv")
TRUE = {"a": 1.2, "v": 0.8, "w": 0.45, "t0": 0.25, "sv": 0.6}


def negative_loglik(x, t, r):
    """The negative log-likelihood at x = (a, v, w, t0, sv) and its gradient."""
    model = dict(zip(NAMES, x))
    value = ddm.loglik(t, r, **model)
    if not np.isfinite(value):  # t0 past a trial, or a model out of range
        return np.inf, np.zeros(len(NAMES))
    gradient = ddm.grad_loglik(t, r, **model)
    return -value, -np.array([gradient[p] for p in NAMES])


def standard_errors(x, t, r):
    """From the inverse of the observed information, the Hessian of the
    negative log-likelihood by central differences of its gradient (forward
    ones for an estimate at its bound 0, sv say)."""
    h = 1E-5 * np.maximum(1.0, np.abs(x))
    hessian = np.empty((len(x), len(x)))
    for i in range(len(x)):
        step = np.zeros(len(x))
        step[i] = h[i]
        back = step if x[i] - h[i] > 0 else 0 * step
        gradient = negative_loglik(x + step, t, r)[1] - negative_loglik(x - back, t, r)[1]
        hessian[i] = gradient / (h[i] + back[i])
    hessian = (hessian + hessian.T) / 2
    return np.sqrt(np.diag(np.linalg.inv(hessian)))


def fit(t, r):
    start = np.array([1.0, 0.0, 0.5, 0.5 * t.min(), 0.3])
    bounds = [(0.05, 10.0), (-10.0, 10.0), (0.02, 0.98), (0.0, t.min() * (1 - 1E-9)), (0.0, 5.0)]
    result = optimize.minimize(negative_loglik, start, args=(t, r), jac=True, method="L-BFGS-B",
                               bounds=bounds, options={"ftol": 1E-14, "gtol": 1E-8, "maxiter": 500})
    return result


def plot(path, t, r, x):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    model = dict(zip(NAMES, x))
    grid = np.linspace(0.0, np.quantile(t, 0.995), 400)
    bins = np.linspace(0.0, grid[-1], 60)
    figure, axes = plt.subplots(figsize=(7, 4))
    for response, name, colour in ((1, "upper", "tab:blue"), (0, "lower", "tab:red")):
        counts, edges = np.histogram(t[r == response], bins=bins)
        widths = np.diff(edges)
        axes.bar(edges[:-1], counts / (len(t) * widths), widths, align="edge", alpha=0.35, color=colour,
                 label=f"data, {name}")
        axes.plot(grid, ddm.pdf(grid, response, **model), color=colour, label=f"fitted density, {name}")
    axes.set_xlabel("response time")
    axes.set_ylabel("defective density")
    axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=120)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--plot")
    args = parser.parse_args()
    t, r = ddm.rvs(args.n, **TRUE, seed=args.seed)
    result = fit(t, r)
    if not result.success:
        print(f"the fit did not converge: {result.message}", file=sys.stderr)
        return 1
    errors = standard_errors(result.x, t, r)
    recovered = True
    print(f"{args.n} trials, -log L = {result.fun:.6f} after {result.nfev} evaluations")
    print("parameter      true  estimate  std error      z")
    for name, estimate, error in zip(NAMES, result.x, errors):
        z = (estimate - TRUE[name]) / error
        recovered &= abs(z) <= 3.0
        print(f"{name:>9} {TRUE[name]:9.4f} {estimate:9.4f} {error:10.4f} {z:6.2f}")
    if args.plot:
        plot(args.plot, t, r, result.x)
    return 0 if recovered else 1


if __name__ == "__main__":
    sys.exit(main())
