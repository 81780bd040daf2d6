#!/usr/bin/python3
"""Makes time-series/tests/data/units_and_levels/far_states.jsonl: requests
in which a recursion's state lives at a scale of its own (a start far from a
level-dominated series, a far guess under a diffuse prior, variances at the
ends of the float range), each beside its exact value.

Exact values come from rational arithmetic (fractions.Fraction) on the
given doubles, the log-likelihood from 60 digits (tools/golden_kalman.py),
each rounded once to the nearest double. Every row carries the bound it
holds, in units in the last place of the largest exact magnitude of an
output (of a list); the test allows that many.

Run from the repository root with the system CPython:

    /usr/bin/python3 tools/golden_far_states.py

One JSON object a line:
    {"key": key, "args": [...], "ulps": n, "expect": {name: v}}
with args the body's arguments by position (a list of floats for a series)
and v the double nearest the exact value, or a list of them.
"""

import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_kalman as kalman  # noqa: E402
from golden_checks import write_rows  # noqa: E402

OUT_DIR = os.path.join("time-series", "tests", "data", "units_and_levels")

DIGITS_OF_PI = [0, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5]
ON_1E12 = [1e12 + 4.0 * k for k in DIGITS_OF_PI]
SMALL = [4.0 * k for k in DIGITS_OF_PI]


def smoothed(x, alpha, l0):
    """Simple exponential smoothing: level + alpha (x - level)."""
    alpha, level, sse = Fraction(alpha), Fraction(l0), Fraction(0)
    for v in x:
        e = Fraction(v) - level
        sse += e * e
        level += alpha * e
    return {"forecast": level, "sse": sse}


def holt(x, alpha, beta, phi, l0, b0, h):
    """Holt's recursion damped by phi, and its forecast h steps ahead."""
    alpha, beta, phi = Fraction(alpha), Fraction(beta), Fraction(phi)
    level, trend, sse = Fraction(l0), Fraction(b0), Fraction(0)
    for v in x:
        f = level + phi * trend
        sse += (Fraction(v) - f) ** 2
        new_level = alpha * Fraction(v) + (1 - alpha) * f
        trend = beta * (new_level - level) + (1 - beta) * phi * trend
        level = new_level
    ahead = sum(phi ** i for i in range(1, h + 1))
    return {"forecast": level + ahead * trend, "level": level, "trend": trend, "sse": sse}


def local_level(x, q, r, m0, p0):
    estimates, variances, K, ll, _ = kalman.exact_local_level(x, q, r, m0, p0)
    return {"estimate": estimates[-1], "variance": variances[-1], "gain": K, "estimates": estimates,
            "log_likelihood": kalman.round12(float(ll))}


def smoother(x, q, r, m0, p0):
    xs, ps = kalman.exact_smoother(x, q, r, m0, p0)
    return {"smoothed": xs, "first": xs[0], "first_variance": ps[0]}


def update(m, p, z, r):
    mean, variance, K = kalman.exact_update(m, p, z, r)
    return {"mean": mean, "variance": variance, "gain": K}


def step(m, p, z, q, r):
    mean, variance, K = kalman.exact_update(m, Fraction(p) + Fraction(q), z, r)
    return {"mean": mean, "variance": variance, "gain": K, "prior_variance": Fraction(p) + Fraction(q)}


def holt_update(l, b, y, alpha, beta, h):
    """One Holt step from level l and trend b."""
    alpha, beta = Fraction(alpha), Fraction(beta)
    level, trend = Fraction(l), Fraction(b)
    new_level = alpha * Fraction(y) + (1 - alpha) * (level + trend)
    new_trend = beta * (new_level - level) + (1 - beta) * trend
    return {"level": new_level, "trend": new_trend, "forecast": new_level + h * new_trend}


# A series near -3.3e11 whose last value is an outlier 1e9 below it.
BELOW_ZERO = [-330000000000.62, -330000000000.04, -330000000000.75, -330000000001.25, -330000000002.81,
              -330000000000.29, -330000000001.13, -329999999999.3, -329999999998.99, -329999999999.74,
              -329999999996.2, -331000000001.17]
ON_1E12_NOISY = [999999999995.84, 1000000000001.11, 1000000000006.07, 999999999998.02, 999999999997.32,
                 1000000000004.27, 1000000000004.73, 999999999993.99, 999999999998.87, 999999999997.57,
                 1000000000000.38, 999999999999.61]
TINY = [2.4325579617305874e-300, -4.746909307315246e-299, 5.863464733148898e-299]


def smoothing_starts():
    """Starts at every distance from the series: near it, far, across zero,
    one step off, each with the outlier and without; the same answer to the
    last place or two wherever the start lies."""
    rows = []
    for x in (BELOW_ZERO, BELOW_ZERO[:-1]):
        for l0 in (x[0], 0.0, -x[0], x[0] - 1.0, 1e15):
            rows.append(("simple_exponential_smoothing", [x, 1e-15, l0], 2, smoothed(x, 1e-15, l0)))
            rows.append(("holt_damped_trend", [x, 1e-9, 0.5, 0.8, l0, 0.0, 3], 2,
                         holt(x, 1e-9, 0.5, 0.8, l0, 0.0, 3)))
    return rows


def cases():
    """(key, args, ulps, exact outputs)."""
    holt_x = [-1902180000000000 + 0.25 * k for k in (0, 1, 1, 1, 2, 3, 1, 0, -1, -1, -2, -3, -3, -4, -5, -8)]
    b0 = 0.05229717504430284
    shifted = [8268874437000001.0 + k for k in (0, 14, 33)]
    cv = "kalman_filter_constant_velocity"
    far_guess = [0.0, 12.0, 4.0, 16.0, 4.0, 20.0, 36.0, 8.0, 24.0, 20.0, 12.0, 20.0]
    return [
        # A whole-number start far from a level-dominated series.
        ("simple_exponential_smoothing", [[123456789012.0, 123456789026.0, 123456789045.0], 1e-9, 0.0], 0,
         smoothed([123456789012.0, 123456789026.0, 123456789045.0], 1e-9, 0.0)),
        ("simple_exponential_smoothing", [shifted, 1e-17, 0.0], 0, smoothed(shifted, 1e-17, 0.0)),
        ("simple_exponential_smoothing", [shifted, 1e-17, 10.0], 0, smoothed(shifted, 1e-17, 10.0)),
        ("holt_linear_trend", [holt_x, 1e-300, 0.5, 0.0, b0, 1], 0, holt(holt_x, 1e-300, 0.5, 1.0, 0.0, b0, 1)),
        # (1 - beta) phi rounds before it weighs the trend.
        ("holt_damped_trend", [holt_x, 1e-300, 0.5, 0.9, 0.0, b0, 1], 2, holt(holt_x, 1e-300, 0.5, 0.9, 0.0, b0, 1)),
        ("kalman_filter_local_level", [ON_1E12, 0.5, 1e20, 10.0, 5.0], 0, local_level(ON_1E12, 0.5, 1e20, 10.0, 5.0)),
        ("rts_smoother_local_level", [ON_1E12, 0.5, 1e20, 10.0, 5.0], 0, smoother(ON_1E12, 0.5, 1e20, 10.0, 5.0)),
        (cv, [ON_1E12, 1.0, 0.1, 1e20, 10.0, 1.0, 10.0], 2,
         kalman.exact_constant_velocity(ON_1E12, 1.0, 0.1, 1e20, 10.0, 1.0, 10.0)),
        # The covariance recursion's own rounding, over eleven steps.
        (cv, [[1.6e15] * 11, 0.1, 0.1, 1e300, 0.0, 1.0, 10.0], 3,
         kalman.exact_constant_velocity([1.6e15] * 11, 0.1, 0.1, 1e300, 0.0, 1.0, 10.0)),
        # A far guess with a diffuse prior: a gain near 1.
        ("kalman_update", [1e16, 1e20, 12.0, 1e10], 2, update(1e16, 1e20, 12.0, 1e10)),
        ("kalman_step", [1e9, 1e20, 12.0, 1.0, 1e10], 2, step(1e9, 1e20, 12.0, 1.0, 1e10)),
        ("kalman_filter_local_level", [far_guess, 0.0, 1e-10, 1e16, 1e6], 2,
         local_level(far_guess, 0.0, 1e-10, 1e16, 1e6)),
        ("rts_smoother_local_level", [far_guess, 0.0, 1e-10, 1e16, 1e6], 2, smoother(far_guess, 0.0, 1e-10, 1e16, 1e6)),
        (cv, [far_guess, 1.0, 1e10, 1.0, -1e16, 1.0, 1e6], 3,
         kalman.exact_constant_velocity(far_guess, 1.0, 1e10, 1.0, -1e16, 1.0, 1e6)),
        ("kalman_filter_local_level", [[10.4, 11.1, 10.7, 11.9, 12.3], 0.5, 2.0, 3e17, 1e100], 2,
         local_level([10.4, 11.1, 10.7, 11.9, 12.3], 0.5, 2.0, 3e17, 1e100)),
        # The far guess at the end of the float range: the smoothed means stand
        # some 1e8 below the measurements, (1 - K) v being 1e-300 times 1.7e308.
        ("rts_smoother_local_level", [[1.0, 2.0, 3.0], 1.0, 1.0, -1.7e308, 1e300], 2,
         smoother([1.0, 2.0, 3.0], 1.0, 1.0, -1.7e308, 1e300)),
        # Variances at the ends of the range.
        (cv, [[-3.0, -3.0, 0.0, -3.0, 0.0, 0.0, -3.0], 0.1, 0.0, 5e-324, 10.0, -1.297030086310145, 8536838.83556638], 8,
         kalman.exact_constant_velocity([-3.0, -3.0, 0.0, -3.0, 0.0, 0.0, -3.0], 0.1, 0.0, 5e-324, 10.0,
                                        -1.297030086310145, 8536838.83556638)),
        (cv, [[1.0, 2.0, 3.0], 1.0, 1e300, 1e-300, 0.0, 1.0, 1e-300], 2,
         kalman.exact_constant_velocity([1.0, 2.0, 3.0], 1.0, 1e300, 1e-300, 0.0, 1.0, 1e-300)),
        # A start across zero from a series with an outlier; a damped trend
        # of 1e-5 under levels near 1e12; a trend from one step of levels near
        # 2^52; alpha 1 on values near 1e-299 from a start at -4096.
        ("simple_exponential_smoothing", [BELOW_ZERO, 1e-15, 0.0], 0, smoothed(BELOW_ZERO, 1e-15, 0.0)),
        ("holt_damped_trend", [ON_1E12_NOISY, 1e-17, 0.5, 0.1, -1e12, 0.0, 15], 1,
         holt(ON_1E12_NOISY, 1e-17, 0.5, 0.1, -1e12, 0.0, 15)),
        ("holt_update", [4503599627370479.0, 3.0, -4503599627370507.0, 1e-12, 0.5, 4], 0,
         holt_update(4503599627370479.0, 3.0, -4503599627370507.0, 1e-12, 0.5, 4)),
        ("holt_linear_trend", [TINY, 1.0, 0.8558153129933932, -4096.0, TINY[1] - TINY[0], 1], 0,
         holt(TINY, 1.0, 0.8558153129933932, 1.0, -4096.0, TINY[1] - TINY[0], 1)),
    ] + smoothing_starts()


def nearest(v):
    return [nearest(item) for item in v] if isinstance(v, list) else float(v)


def main():
    rows = [{"key": key, "args": args, "ulps": ulps, "expect": {name: nearest(v) for name, v in expect.items()}}
            for key, args, ulps, expect in cases()]
    write_rows(OUT_DIR, "far_states.jsonl", rows)


if __name__ == "__main__":
    main()
