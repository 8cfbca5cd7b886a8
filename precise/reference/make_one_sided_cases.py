#!/usr/bin/env python3
"""Tables of exact one-sided probabilities for the double-precision engine.

Draws windows, levels and slopes over every region of the three one-sided
kinds (from time 0, late windows, short windows with (B - A)/A down to 1E-8,
single times, infinite horizons, tails of P and of Q down to 1E-300 and
below), keeps each input as a double of ten significant digits, and computes
P and Q with exact.py. Writes one_sided_cases.h next to this script.
Run: /usr/bin/python3 make_one_sided_cases.py  (about half an hour on seven cores;
rows that need more than TIME_LIMIT seconds of deep cancellation are left out)
"""
import math
import multiprocessing
import os
import random
import signal

from mpmath import mp

import exact

# (seed, draws per region): the second draw adds rows without changing the first.
DRAWS = ((20261221, 80), (20261222, 25))
PER_REGION = 80
TIME_LIMIT = 45


def tidy(x):
    return float('%.10g' % x)


def uniform_log(rng, low, high):
    return 10.0 ** rng.uniform(low, high)


def later(A, factor):
    """A tidy B > A with (B - A)/A about factor."""
    B = tidy(A * (1.0 + factor))
    while B <= A:
        B = math.nextafter(B, math.inf)
    return B


def wiener_cases(rng):
    cases = []
    for _ in range(PER_REGION):
        B = tidy(uniform_log(rng, -8, 4))
        cases.append(('start', 0.0, B, tidy(math.sqrt(B) * uniform_log(rng, -4, 1.59)), 0.0))
    for region, low, high in (('late', -2, 4), ('short', -8, -2)):
        for _ in range(2 * PER_REGION):
            A = tidy(uniform_log(rng, -4, 4))
            B = later(A, uniform_log(rng, low, high))
            cases.append((region, A, B, tidy(math.sqrt(A) * rng.uniform(-39, 39)), 0.0))
    for _ in range(PER_REGION // 3):
        A = tidy(uniform_log(rng, -4, 4))
        cases.append(('single', A, A, tidy(math.sqrt(A) * rng.uniform(-39, 39)), 0.0))
    return cases


def line_cases(rng):
    cases = []
    for _ in range(2 * PER_REGION):
        B = tidy(uniform_log(rng, -8, 4))
        C = tidy(math.sqrt(B) * uniform_log(rng, -4, 1.3))
        cases.append(('start', 0.0, B, C, tidy(rng.uniform(-30, 30) / math.sqrt(B))))
    for region, low, high in (('late', -2, 4), ('short', -8, -2)):
        for _ in range(2 * PER_REGION):
            A = tidy(uniform_log(rng, -4, 4))
            B = later(A, uniform_log(rng, low, high))
            # The drift over the window (late) or over the time to its start
            # (short: a slope of the scale of the start keeps C D moderate).
            D = tidy(rng.uniform(-20, 20) / math.sqrt(B - A if region == 'late' else A))
            C = tidy(math.sqrt(A) * rng.uniform(-39, 39) - D * A)
            cases.append((region, A, B, C, D))
    for _ in range(PER_REGION // 2):
        A = 0.0 if rng.random() < 0.3 else tidy(uniform_log(rng, -4, 4))
        D = tidy(uniform_log(rng, -3, 2))
        C = tidy(uniform_log(rng, -3, 1.5)) if A == 0 else tidy(math.sqrt(A) * rng.uniform(-20, 20) - D * A)
        cases.append(('infinite', A, math.inf, C, D))
    return cases


def bridge_cases(rng):
    cases = []
    for _ in range(PER_REGION):
        B = tidy(rng.random()) if rng.random() < 0.5 else tidy(1 - uniform_log(rng, -8, -1))
        B = min(max(B, 1e-9), 0.999999999)
        cases.append(('start', 0.0, B, tidy(math.sqrt(B * (1 - B)) * uniform_log(rng, -4, 1.5)), 0.0))
    for _ in range(PER_REGION // 2):
        cases.append(('whole', 0.0, 1.0, tidy(uniform_log(rng, -4, 1.42)), 0.0))
    for _ in range(PER_REGION):
        A = tidy(rng.uniform(0.001, 0.999)) if rng.random() < 0.6 else tidy(uniform_log(rng, -8, -3))
        cases.append(('to 1', A, 1.0, tidy(math.sqrt(A * (1 - A)) * rng.uniform(-20, 30)), 0.0))
    for region, low, high in (('late', -2, 0.5), ('short', -8, -2)):
        for _ in range(2 * PER_REGION):
            A = tidy(rng.uniform(0.0001, 0.99))
            B = tidy(A + (1 - A) * min(0.999, uniform_log(rng, low, high)))
            if not A < B < 1:
                continue
            cases.append((region, A, B, tidy(math.sqrt(A * (1 - A)) * rng.uniform(-39, 39)), 0.0))
    for _ in range(PER_REGION // 3):
        A = tidy(rng.uniform(0.001, 0.999))
        cases.append(('single', A, A, tidy(math.sqrt(A * (1 - A)) * rng.uniform(-39, 39)), 0.0))
    return cases


def evaluate(case):
    """The exact row, or None when the working precision needed makes it
    take longer than TIME_LIMIT seconds (a few deep cancellations)."""
    kind, region, A, B, C, D = case
    signal.signal(signal.SIGALRM, timeout)
    signal.alarm(TIME_LIMIT)
    try:
        P, Q = exact.bridge(A, B, C) if kind == 'bridge' else exact.line(A, B, C, D)
    except TimeoutError:
        return None
    finally:
        signal.alarm(0)
    return case, float(P), float(Q)


def timeout(signum, frame):
    raise TimeoutError


def literal(x):
    if x == math.inf:
        return 'kInf'
    return repr(x)


def draw(seed, per_region):
    global PER_REGION
    PER_REGION = per_region
    rng = random.Random(seed)
    cases = [('wiener',) + c for c in wiener_cases(rng)]
    cases += [('line',) + c for c in line_cases(rng)]
    cases += [('bridge',) + c for c in bridge_cases(rng)]
    return cases


def main():
    cases = [case for seed, per_region in DRAWS for case in draw(seed, per_region)]
    with multiprocessing.Pool(7) as pool:
        rows = pool.map(evaluate, cases, chunksize=1)
    dropped = sum(row is None for row in rows)
    rows = [row for row in rows if row is not None]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'one_sided_cases.h')
    with open(path, 'w') as out:
        out.write('// Generated by make_one_sided_cases.py: exact P and Q (mpmath, 45 digits,\n')
        out.write('// rounded to double) of the one-sided kinds. Do not edit.\n')
        out.write('#pragma once\n\n#include "precise/reference/case.h"\n\n')
        out.write('namespace bcross::one_sided_reference {\n\n')
        out.write('inline constexpr ProbabilityCase kOneSidedCases[] = {\n')
        for (kind, region, A, B, C, D), P, Q in rows:
            out.write('    {Kind::%s, "%s", {%s, %s, %s, %s}, %r, %r},\n'
                      % (kind, region, literal(A), literal(B), literal(C), literal(D), P, Q))
        out.write('};\n\n}  // namespace bcross::one_sided_reference\n')
    print(len(rows), 'cases,', dropped, 'dropped for time')


if __name__ == '__main__':
    main()
