#!/usr/bin/python3
"""Makes time-series/tests/data/kalman/routes.jsonl, the rows of
time-series/tests/local_level_routes_test.cpp: for every route of the
local-level filter and smoother (Route), requests that take it,
named by hand, with the exact recursion's outputs.

Exact values: rational arithmetic (fractions.Fraction) on the given doubles
(tools/golden_kalman.py's exact_local_level and exact_smoother), the
logarithms to 60 digits; for the long series of zeros, whose fractions would
grow for hours, the same recursion in Decimal at 400 digits with unbounded
exponents (its means are exactly 0). Each output is written as its nearest
double; the log-likelihood as the exact value rounded to 12 significant
digits.

Run from the repository root with the system CPython:

    /usr/bin/python3 tools/golden_kalman_routes.py

One JSON object a line:
  {"name": n, "x": [...] (or "zeros": n), "q": q, "r": r, "m0": m0, "p0": p0,
   "filter_route": route, "smoother_route": route,
   "filter": {"estimates": [...], "variance": v, "gain": g, "log_likelihood": ll} or null,
   "smoother": {"smoothed": [...], "first_variance": v}}
with route the Route's name (plain, pair, wide; recursion_ladder.h).
"filter" is null where the exact log-likelihood passes the float range: no
double is the answer, and the filter refuses. A series of more than
LONG_ZEROS zeros from m0 0 is given as "zeros", its length, and its means
(all 0) are left out.
"""
import decimal
import json
import math
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden_kalman import exact_local_level, exact_smoother, smoothed_pass  # noqa: E402

OUT = os.path.join("time-series", "tests", "data", "kalman", "routes.jsonl")
# Past this many zeros a row gives the series by its length.
LONG_ZEROS = 10000

LEVEL_A = [10.4, 11.1, 10.7, 11.9, 12.3]
ZEROS = [0.0] * 1075
SERIES_NEAR_1E_30 = [
    1.00000000000256e-30, 1.00000000000349e-30, 9.9999999999771e-31, 9.999999999998e-31, 9.9999999999649e-31,
    9.999999999996501e-31, 9.9999999999994e-31, 1.0000000000041001e-30, 9.999999999969901e-31,
    1.0000000000015301e-30, 9.999999999978801e-31, 1.0000000000041101e-30, 9.9999999999534e-31,
    1.00000000000111e-30, 9.9999999999901e-31, 9.999999999996301e-31, 1.00000000000003e-30, 9.999999999977701e-31,
    9.9999999999983e-31, 1.00000000000471e-30, 1.00000000000347e-30, 1.0000000000045501e-30,
    1.0000000000019701e-30, 9.999999999988e-31, 9.999999999987701e-31, 1.0000000000026601e-30,
    1.00000000000447e-30, 9.999999999974101e-31, 9.9999999999812e-31, 9.999999999977601e-31, 9.9999999999879e-31,
    1.0000000000030901e-30, 1.0000000000009901e-30, 9.999999999976202e-31, 9.999999999968801e-31,
    1.00000000000394e-30, 9.999999999971001e-31, 1.0000000000022001e-30, -9.899999999999832e-29,
    9.9999999999748e-31]

# Values of about 1e-312 with one of -1.5e-300.
SUBNORMAL_SCALE = [
    -8.80607170544e-312, -4.60842120674e-312, 7.525752058354e-312, 7.767235497265e-312, 6.09242222052e-312,
    -5.160607040407e-312, -7.31223629435e-312, 4.759509124285e-312, -5.87692354159e-312, 5.195995158187e-312,
    1.053778580054e-312, 2.273185858704e-312, 2.30696764351e-312, 6.66444336026e-312, 3.52655444708e-312,
    4.53378349776e-312, -3.247293981076e-312, -1.5475622278862496e-300, 1.454761480876e-312, 3.057652844617e-312,
    -8.09182104205e-312]

# (name, x, q, r, m0, p0, filter route, smoother route)
ROWS = [
    ("the documented example", LEVEL_A, 0.5, 2.0, 10.0, 5.0, "plain", "plain"),
    ("a start far off the series: carried from the outset", LEVEL_A, 0.5, 2.0, 1e20, 5.0, "pair", "pair"),
    ("the variances in a unit of their own, the log-likelihood back in the series'", ZEROS, 0.1881155611005355,
     5e-324, 0.0, 1e100, "pair", "pair"),
    ("values near 1e-300 beside 1e150, the frame would take them to 0", [1e-300, 1e-300, 1e-300, 1e150], 1.0, 1.0,
     0.0, 1.0, "wide", "wide"),
    ("the same with 1e-200, 2e-200, 3e-200", [1e-200, 2e-200, 3e-200, 1e150], 1.0, 1.0, 0.0, 1.0, "wide", "wide"),
    ("a subnormal q no unit keeps beside p0 1e308", [1.0, 2.0, 3.0], 5e-324, 1.0, 0.0, 1e308, "wide", "wide"),
    ("a prior variance 1e263 beside a measurement variance 1e-109: the carried bound not held", [4.13, 4.29],
     1.393938490976686e-154, 9.224728738199279e-110, 4.13, 3.824123835068053e+263, "wide", "wide"),
    ("the smoother's plain pass loses what the plain filter kept: the filter carried, then its pass",
     SERIES_NEAR_1E_30[26:], 1e-323, 1e-322, 0.0, 5e-324, "plain", "pair"),
    ("the plain filter's errors, which a pass over it would keep: the filter carried, then its pass",
     SERIES_NEAR_1E_30[24:40], 5e-324, 5e-323, -9.999999999987701e-31, 2e-323, "plain", "pair"),
    ("a start far above means that end near zero: carried from the outset", [1e+72, -1e+141], 0.0,
     1.6456693855108005e+294, 6.455396405874379e+143, 1.0463649093886102e+297, "pair", "pair"),
    ("two outliers of opposite sign: the plain means lost to cancellation, carried; the carried pass not held",
     [-0.23, -1.42, -1e+32, 4.31, 1e+32, -2.63, -1.37, -1.7, -3.96, 2.84], 810480791.0893433,
     1.9468480897087536e-05, 0.23, 0.0, "pair", "wide"),
    ("two outliers of opposite sign on a level: the carried bound does not hold a mean on its own value",
     [1000000000001.81, 1e+189, 1000000000003.26, 1000000000003.88, 1000000000000.37, -1e+189, 999999999996.65,
      1000000000001.35, 999999999999.57, 1000000000003.72], 2.0326404976245477e+19, 1.67848707669628e-13,
     1000000000001.81, 0.0, "wide", "wide"),
    ("a carried filter whose pass the bound does not hold", [0.0, 1.5457e+17, 1.9198e+17], 2.8015583702720746e+52,
     9.389227426964704e+16, -0.0, 1.3844464197091664e+32, "pair", "wide"),
    ("a series on a level of its own: the plain run off the level, its digits the recursion's",
     [999999999995.54, 1000000000002.44, 999999999997.15, 999999999996.26, 1000000000002.9, 1000000000000.48,
      1000000000002.06, 1000000000004.98, 999999999996.29, 1000000000001.94, 999999999996.27, 999999999998.22,
      999999999995.48, 1000000000003.77, 999999999999.71, 1000000000001.05, 999899999997.86, 999999999999.59,
      999999999999.0, 999999999997.86, 999999999998.14, 999999999995.2, 1000000000003.17, 999999999998.19,
      1000000000001.8, 1000000000002.86, 1000000000004.3, 1000000000002.45, 1000000000001.49, 999999999996.18],
     4.321986623108387, 17.287946492433548, 0.0, 43.21986623108387, "plain", "plain"),
    ("a gain near one at the first step on a far guess, where m + K v cancels: carried",
     [0.0, 12.0, 4.0, 16.0, 4.0, 20.0, 36.0, 8.0, 24.0, 20.0, 12.0, 20.0], 0.5, 2.0, 10.0, 1e6, "pair",
     "pair"),
    ("a gain near one at the first step, (1 - K) P as written within its bound: plain", [2.3, -1.81, 4.99],
     297.57025, 2.9757025, -2.3, 2975.7025, "plain", "plain"),
    ("a start off a level of the series' own: the carried run off the level, where each mean holds its own digits",
     [1000000000001.51, 999999999995.33, 999999999998.66, 999999999998.45, 1000000000004.49, 1000000000001.1,
      999999999996.08, 1000000000002.82, 1000000000001.76, 1000000000001.11, 1000000000000.24, 1000000000003.85],
     8.791384253650903e-17, 8.791384253650904, 0.0, 0.0, "pair", "pair"),
    ("ties at 1e-300 of a unit on a level: the plain run's digits, the recursion's own", [
        1000000000000.76, 999999999998.19, 999999999998.76, 1000000000002.88, 999999999997.64, 999999999997.61,
        999999999999.58, 999999999997.42, 1000000000004.46, 1000000000001.73, 1000000000002.16, 1000000000004.29],
     1.0, 1e300, 1000000000007.2397, 1e300, "plain", "plain"),
    ("a start off the series, the carried bound not held on a mean's own value: wide",
     [-330100000004.43, -330000000004.66, -329999999997.02], 1.0, 1e300, 330100000004.43, 1e300, "wide", "wide"),
    ("a subnormal estimate, which no bound in doubles holds on its own value: wide", [9.990000009995619e-301],
     1.37e-06, 3.1e+20, 0.0, 10000000000.0, "wide", "wide"),
    ("outliers of 1e38 beside a noise variance of 1e269: the carried bound not held", [999997.83, -1e+38, 1e+38], 1.0,
     1.9773887295477283e+269, 0.0, 1.053599824211316e+29, "wide", "wide"),
    ("a level known from the start (p0 and q both 0): every gain exactly 0, and the plain run holds each mean "
     "at m0, unrounded, on a level of the series' own too", [5.0, 0.0, 5.0, 5.0], 0.0, 2.0, 0.0, 0.0, "plain",
     "plain"),
    ("a mean lost to cancellation far below the series, which only a test on its own value catches: wide",
     [1e-300, 1e+150, -1e+150], 8.471224799302487e-30, 2.553917575576627e+106, 1e-300, 4.0627453703896634e-08,
     "wide", "wide"),
    ("a small q over 100,000 values: the variances' roundings add up, the filter's last variance and gain and "
     "the smoother's first variance carried", [0.0] * 100000, 1e-20, 0.3, 0.0, 7.0, "pair", "pair"),
    ("a long log-likelihood 6e-8 from a boundary of its 12 digits: summed compensated, its terms' own roundings "
     "bounded, the boundary decided", [0.0] * 62986, 6.1771223313981746e-24, 1509.7021659013542, 0.0,
     4.746136026218011e-05, "pair", "pair"),
    ("estimates near 1e-312, some a hair from a midpoint of two subnormals: each its exact value's nearest double",
     SUBNORMAL_SCALE, 0.0, 0.12882389558073573, 0.0, 1e100, "wide", "wide"),
    ("smoothed values near the top of the range, whose bound three times over would pass it",
     [1e+150, -1.7e+308], 5e-324, 1.0, -9.145588027483287e-229, 10471.154990744013, "wide", "wide"),
]


def decimal_pi():
    """Pi to the context's precision (the decimal module's own recipe)."""
    decimal.getcontext().prec += 2
    three = decimal.Decimal(3)
    lasts, t, s, n, na, d, da = 0, three, 3, 1, 0, 0, 24
    while s != lasts:
        lasts = s
        n, na = n + na, na + 8
        d, da = d + da, da + 32
        t = (t * n) / d
        s += t
    decimal.getcontext().prec -= 2
    return +s


def decimal_recursion(x, q, r, m0, p0):
    """Filter and smoother in Decimal at 400 digits: (estimates, variances,
    last gain, log-likelihood, smoothed means, first smoothed variance)."""
    with decimal.localcontext(decimal.Context(prec=400, Emax=10 ** 8, Emin=-10 ** 8)):
        D = decimal.Decimal
        pi = decimal_pi()
        q, r, m, p = D(q), D(r), D(m0), D(p0)
        means, variances = [], []
        ll, K = D(0), D(0)
        for z in x:
            prior = p + q
            S = prior + r
            K = prior / S
            v = D(z) - m
            ll -= ((2 * pi * S).ln() + v * v / S) / 2
            m = m + K * v
            p = prior * r / S
            means.append(m)
            variances.append(p)
        xs, ps = smoothed_pass(means, variances, q)
        return means, variances, K, ll, xs, ps[0]


def exact(x, q, r, m0, p0):
    if len(x) > 100:
        return decimal_recursion(x, q, r, m0, p0)
    est, var, K, ll, _ = exact_local_level(x, q, r, m0, p0)
    xs, ps = exact_smoother(x, q, r, m0, p0)
    return est, var, K, ll, xs, ps[0]


def nearest(v):
    return [nearest(item) for item in v] if isinstance(v, list) else float(Fraction(v))


def row(name, x, q, r, m0, p0, filter_route, smoother_route):
    est, var, K, ll, xs, first_variance = exact(x, q, r, m0, p0)
    ll = float(format(decimal.Decimal(ll), ".12g"))
    filtered = {"estimates": nearest(est), "variance": nearest(var[-1]), "gain": nearest(K), "log_likelihood": ll}
    smoothed = {"smoothed": nearest(xs), "first_variance": nearest(first_variance)}
    series = {"x": x}
    if len(x) > LONG_ZEROS and not any(x) and not m0:
        # A long series of zeros from 0, written as its length: its means are 0.
        assert not any(est) and not any(xs)
        series = {"zeros": len(x)}
        del filtered["estimates"], smoothed["smoothed"]
    return {"name": name} | series | {"q": q, "r": r, "m0": m0, "p0": p0,
                                      "filter_route": filter_route, "smoother_route": smoother_route,
                                      "filter": filtered if math.isfinite(ll) else None, "smoother": smoothed}


def main():
    with open(OUT, "w") as out:
        for r in ROWS:
            out.write(json.dumps(row(*r)) + "\n")


if __name__ == "__main__":
    main()
