#!/usr/bin/python3
"""Makes the golden files of time-series/tests/exponential_smoothing_test.cpp:
simple exponential smoothing, Holt's linear and damped methods and the
Holt-Winters methods computed by statsmodels with fixed parameters and the
same initial state as the procedures use; and Holt's recursion on requests
that each of its runs answers, with exact values.

Run from anywhere with the system CPython and python3-statsmodels:

    /usr/bin/python3 tools/golden_smoothing.py

It writes time-series/tests/data/smoothing/statsmodels.jsonl, one case a line:

    {"request": {"key": ..., "inputs": {symbol: text}}, "expect": {output: number}}

The request is what a user would send; "expect" holds statsmodels' values of
the outputs it can compare: the h-step forecast, the final level and trend and
the sum of squared one-step errors. The test solves each request and compares
at a relative 1e-12.

And time-series/tests/data/smoothing/holt_routes.jsonl, one case a line:

    {"what": ..., "key": ..., "inputs": {symbol: number}, "route": ..., "exact": {output: number}}

"route" names the rung of the ladder that must answer (plain: the recursion
as specified in doubles; pair: on compensated pairs; wide: in the
multiprecision float), "exact" the nearest double of each output's exact
value, from the recursion in rational arithmetic on the given doubles
(smoothing_error_corpus.py's). The test checks the route and each output
within a relative 1e-12 of its exact value itself, however far below the
series' scale it lies (below the normal range, within a spacing).
"""
import json
import math
import pathlib
import warnings

import numpy as np
from statsmodels.tsa.holtwinters import ExponentialSmoothing, Holt, SimpleExpSmoothing

OUT = pathlib.Path(__file__).resolve().parent.parent / "time-series/tests/data/smoothing/statsmodels.jsonl"
ROUTES_OUT = OUT.with_name("holt_routes.jsonl")
FAULT_SERIES = [9e-300, 5e-300, -4.4000000000000004e-308, 1.5e-159, 0.0, 2.7e-159, 7e-300, 1.5e-323, 3e-300,
                4.4000000000000004e-308, 4.4000000000000004e-308, 7e-300, 0.0, -1e-300, 1.7600000000000002e-307]
rng = np.random.RandomState(20240611)


def series(n, level=100.0, slope=0.0, noise=5.0, season=None):
    """A rounded series with a trend, noise and an optional seasonal pattern."""
    t = np.arange(n)
    x = level + slope * t + noise * rng.standard_normal(n)
    if season is not None:
        x = x + np.array([season[i % len(season)] for i in range(n)])
    return [round(float(v), 3) for v in x]


def text(values):
    return ", ".join(repr(v) for v in values)


def case(key, inputs, expect):
    request = {"key": key, "inputs": {k: (text(v) if isinstance(v, list) else repr(v)) for k, v in inputs.items()}}
    return {"request": request, "expect": {k: float(v) for k, v in expect.items()}}


def ses_cases():
    for n, alpha, l0 in [(8, 0.3, None), (50, 0.05, None), (400, 0.77, 95.5), (120, 1.0, None), (30, 0.5, 0.0)]:
        x = series(n, slope=0.2)
        start = x[0] if l0 is None else l0
        fit = SimpleExpSmoothing(np.array(x), initialization_method="known", initial_level=start).fit(
            smoothing_level=alpha, optimized=False)
        inputs = {"x": x, "alpha": alpha} | ({} if l0 is None else {"l0": l0})
        yield case("simple_exponential_smoothing", inputs, {"forecast": fit.forecast(1)[0], "sse": fit.sse})


def holt_cases():
    rows = [  # n, alpha, beta, phi (None: the linear key), l0, b0, h
        (10, 0.5, 0.3, None, None, None, 1),
        (60, 0.2, 0.1, None, 99.0, 1.5, 12),
        (300, 0.8, 0.05, None, None, None, 1000),
        (2, 1.0, 1.0, None, None, None, 3),
        (40, 0.4, 0.2, 0.85, None, None, 5),
        (200, 0.1, 0.3, 0.98, 101.0, -0.5, 250),
        (25, 0.6, 0.6, 1.0, None, None, 7),
    ]
    for n, alpha, beta, phi, l0, b0, h in rows:
        x = series(n, slope=0.7, noise=3.0)
        damped = phi is not None
        model = Holt(np.array(x), damped_trend=damped, initialization_method="known",
                     initial_level=x[0] if l0 is None else l0, initial_trend=x[1] - x[0] if b0 is None else b0)
        fit = model.fit(smoothing_level=alpha, smoothing_trend=beta, optimized=False,
                        **({"damping_trend": phi} if damped else {}))
        inputs = {"x": x, "alpha": alpha, "beta": beta} | ({"phi": phi} if damped else {})
        inputs |= ({} if l0 is None else {"l0": l0}) | ({} if b0 is None else {"b0": b0}) | {"h": h}
        key = "holt_damped_trend" if damped else "holt_linear_trend"
        yield case(key, inputs, {"forecast": fit.forecast(h)[-1], "level": fit.level[-1],
                                 "trend": fit.trend[-1], "sse": fit.sse})


def holt_winters_cases():
    # No horizon is a multiple of m: there statsmodels forecasts with the
    # component of the season before the last, where the procedures use the
    # one the last observation updated (l_n + h b_n + s_{n+h-m}).
    rows = [  # multiplicative, m, seasons, alpha, beta, gamma, h
        (False, 4, 3, 0.5, 0.3, 0.2, 1),
        (False, 12, 10, 0.2, 0.05, 0.3, 25),
        (True, 4, 6, 0.3, 0.1, 0.4, 6),
        (True, 12, 8, 0.7, 0.2, 0.1, 11),
        (False, 2, 2, 1.0, 1.0, 1.0, 3),
    ]
    for mult, m, seasons, alpha, beta, gamma, h in rows:
        pattern = [15.0 * math.sin(2 * math.pi * i / m) for i in range(m)]
        x = series(m * seasons, level=200.0, slope=0.8, noise=4.0, season=pattern)
        l0 = math.fsum(x[:m]) / m
        b0 = ((math.fsum(x[m:2 * m]) / m) - l0) / m
        s0 = [v / l0 if mult else v - l0 for v in x[:m]]
        fit = ExponentialSmoothing(np.array(x), trend="add", seasonal="mul" if mult else "add", seasonal_periods=m,
                                   initialization_method="known", initial_level=l0, initial_trend=b0,
                                   initial_seasonal=s0).fit(smoothing_level=alpha, smoothing_trend=beta,
                                                            smoothing_seasonal=gamma, optimized=False)
        key = "holt_winters_multiplicative" if mult else "holt_winters_additive"
        inputs = {"x": x, "m": m, "alpha": alpha, "beta": beta, "gamma": gamma, "h": h}
        yield case(key, inputs, {"forecast": fit.forecast(h)[-1], "level": fit.level[-1],
                                 "trend": fit.trend[-1], "sse": fit.sse})


def wiggle(n):
    """n integers about 100, a deterministic wiggle of +-6."""
    return [float(100 + (t * 7919) % 13 - 6) for t in range(n)]


# The end of a series whose trend cancels far below outliers of 1e150.
TAIL = [1e150, -2.5e149, 0.18, 0.22, 0.17, 0.2, 0.45]


def route_cases():
    from smoothing_error_corpus import exact_smoothing
    # After the jump to 2^30 the plain trend is given up at a checkpoint, and
    # the pair answers.
    steady = wiggle(4500)
    jump = [v if t <= 4200 else 2.0 ** 30 + (t - 4200) / 64 + v - 100 for t, v in enumerate(wiggle(6200))]
    rows = [  # what, key, inputs, route
        ("the worked example", "holt_linear_trend",
         {"x": [10.0, 12.0, 15.0, 16.0, 19.0, 21.0], "alpha": 0.5, "beta": 0.3}, "plain"),
        ("the damped worked example", "holt_damped_trend",
         {"x": [100.0, 104.0, 109.0, 111.0, 118.0, 121.0, 127.0], "alpha": 0.4, "beta": 0.2, "phi": 0.85, "h": 5},
         "plain"),
        ("a start far off the series", "holt_linear_trend",
         {"x": [1.5, 1.75, 2.0, 2.5, 2.25, 3.0], "alpha": 0.3, "beta": 0.1, "l0": 1e12, "h": 2}, "pair"),
        ("a damped start far off the series", "holt_damped_trend",
         {"x": [1.5, 1.75, 2.0, 2.5, 2.25, 3.0], "alpha": 0.3, "beta": 0.1, "phi": 0.9, "l0": -1e9, "b0": 0.5,
          "h": 2}, "pair"),
        ("a damped start far off the series near -3.3e11", "holt_damped_trend",
         {"x": [-330000000000.62, -330000000000.04, -330000000000.75, -330000000001.25, -330000000002.81,
                -330000000000.29, -330000000001.13, -329999999999.3, -329999999998.99, -329999999999.74,
                -329999999996.2], "alpha": 1e-09, "beta": 0.5, "phi": 0.8, "l0": 330000000000.62, "b0": 0.0, "h": 3},
         "pair"),
        ("a damped start far off a long series, a long horizon", "holt_damped_trend",
         {"x": wiggle(400), "alpha": 0.05, "beta": 0.1, "phi": 0.97, "l0": 1e15, "b0": -3.0, "h": 200}, "pair"),
        ("alpha 1: the level is the last value, far below the series' scale", "holt_linear_trend",
         {"x": FAULT_SERIES + [1.1e-307], "alpha": 1.0, "beta": 0.0145681, "l0": 5e-324, "h": 22}, "pair"),
        ("alpha 1, the last value 1.1e-300", "holt_linear_trend",
         {"x": FAULT_SERIES + [1.1e-300], "alpha": 1.0, "beta": 0.0145681, "l0": 5e-324, "h": 22}, "pair"),
        ("alpha 1 on values 1e-300 beside 1e150, not lost to a unit", "holt_linear_trend",
         {"x": [1e150, 2e-300, 1e-300], "alpha": 1.0, "beta": 0.5}, "plain"),
        ("damped, alpha 1 on values 1e-300 beside 1e150", "holt_damped_trend",
         {"x": [1e-300, 1e150, 3e-300, 1e-300], "alpha": 1.0, "beta": 0.5, "phi": 0.5, "l0": 1e-300, "b0": 0.0},
         "plain"),
        # Trusted on the data's last place, these outputs keep no digit of
        # their own on it: they climb until they stand on their own.
        ("a trend lost to cancellation below steps of 1e150", "holt_linear_trend",
         {"x": [-1.05e150, 1.05e150, 0.18, 0.22, 0.17, 0.2, 0.45], "alpha": 1.0, "beta": 0.5, "l0": -1.05e150,
          "b0": 0.5, "h": 4}, "wide"),
        ("a level lost to cancellation below outliers of 4.13e150", "simple_exponential_smoothing",
         {"x": [0.11, -0.8, -1.79, -0.27, -4.13e150, -2.52, 4.13e150, -1.26, 1.61, -0.06],
          "alpha": 7.522398463375633e-17, "l0": -2.7600000000000002}, "pair"),
        ("outputs among the subnormals", "holt_damped_trend",
         {"x": [-8.4e-323, -1.43e-322, -1.43e-322], "alpha": 5e-324, "beta": 1e-300, "phi": 0.5}, "plain"),
        ("the update's worked example", "holt_update",
         {"l": 120.5, "b": -1.5, "y": 116.0, "alpha": 0.5, "beta": 0.2, "h": 3}, "plain"),
        ("an update from 1e150 to 1e-300 with alpha 1", "holt_update",
         {"l": 1e150, "b": 0.0, "y": 1e-300, "alpha": 1.0, "beta": 0.5}, "plain"),
        ("an update whose trend the plain step cannot resolve", "holt_update",
         {"l": -2.53575, "b": 0.0, "y": 1.442, "alpha": 1e-300, "beta": 0.3}, "wide"),
        ("an update near the top of the range", "holt_update",
         {"l": 1.7e308, "b": -1e-310, "y": -1e307, "alpha": 0.3, "beta": 0.5}, "wide"),
        ("an update with alpha 1 from a trend near the top of the range", "holt_update",
         {"l": 0.0, "b": 1.7e308, "y": 1e-300, "alpha": 1.0, "beta": 0.5}, "wide"),
        # The residuals squared in the unit a value near the floor of the
        # range kept the run out of.
        ("squares past 2^400 beside values near the floor of the range", "holt_linear_trend",
         {"x": [-1.44e-300, -1.5900000000000002e-159, 8.100000000000002e-301, -6e-161, -2.9e-301, 9.5e+149],
          "alpha": 1.0, "beta": 0.5, "l0": -1.577028342346978e-159, "b0": 1.5833333333333333e+149}, "plain"),
        ("squares past 2^400 beside values near the floor, alpha tiny", "holt_linear_trend",
         {"x": [1.6200000000000003e-300, -7.7e+149, -1.55e-300, 1.56e+150, 1.1499999999999998e+150],
          "alpha": 6.213307758547547e-15, "beta": 0.5, "l0": 6.142107188539323e+149, "b0": 2.3e+149, "h": 4},
         "plain"),
        ("squares past 2^400 beside values near the floor, a long start", "holt_linear_trend",
         {"x": [-1.47e-300, 2.99e+150, -1.7000000000000001e+149, -2.9500000000000002e-300, 2.8e-300,
                -1.4000000000000003e-301, -1.3000000000000001e-300, 2.04e-300],
          "alpha": 6.907424347168924e-05, "beta": 0.9384322687625167, "l0": -1.9126261340466825e-300, "b0": 0.5,
          "h": 15}, "plain"),
        ("a long steady series: the plain run", "holt_linear_trend",
         {"x": steady, "alpha": 0.5, "beta": 0.25}, "plain"),
        ("a long series that jumps to 2^30: the plain run given up at a checkpoint", "holt_linear_trend",
         {"x": jump, "alpha": 0.5, "beta": 0.25}, "pair"),
        ("simple smoothing's worked example", "simple_exponential_smoothing",
         {"x": [3.0, 5.0, 4.0, 6.0], "alpha": 0.5}, "plain"),
        ("simple smoothing from a start far off the series", "simple_exponential_smoothing",
         {"x": [1.5, 1.75, 2.0, 2.5], "alpha": 0.3, "l0": 1e12}, "pair"),
        ("simple smoothing with alpha near one from a start off the series",
         "simple_exponential_smoothing",
         {"x": [0.685000397849034, 0.685001002607595, 0.685001186136868, 0.685002077985013, 0.685002342256769],
          "alpha": 0.999999999999, "l0": 1.0275035133851536}, "pair"),
        ("simple smoothing from a start far off a long series", "simple_exponential_smoothing",
         {"x": wiggle(400), "alpha": 0.05, "l0": 1e15}, "pair"),
        ("simple smoothing, alpha 1 on values 1e-300 beside 1e150: the last value", "simple_exponential_smoothing",
         {"x": [1e-300, 1e150, 3e-300, 1e-300], "alpha": 1.0}, "plain"),
        ("simple smoothing, alpha 1, the small values not lost to a unit", "simple_exponential_smoothing",
         {"x": [2e-300, 1e150, 1e-300, 2e-300], "alpha": 1.0}, "plain"),
        ("simple smoothing, alpha 1: the last value, where the step to it rounds", "simple_exponential_smoothing",
         {"x": [0.7, 0.1], "alpha": 1.0}, "plain"),
        ("simple smoothing, alpha 1: the last value, where the step to it rounds, on mixed scales",
         "simple_exponential_smoothing",
         {"x": [1.3799999999999997e-307, 2.5e+149, 9.899999999999999e-160, 1.56, -2.5299999999999995e-307, 1.31e-300,
                2.63, -2.4e-160, -1.4699999999999998e-159, 1.65e-300, 2.6699999999999996e-307, -2.58, -1.12e-307,
                2.68e-159, -2.75e-159], "alpha": 1.0, "l0": -1.56}, "plain"),
        ("simple smoothing, alpha near one on values 1e-300 beside 1e150", "simple_exponential_smoothing",
         {"x": [1e-300, 1e150, 3e-300, 1e-300], "alpha": 0.9999999}, "pair"),
        # Outputs the data's last place had trusted on the data's scale, 14 to
        # 100 % off their own values: each climbs until it stands on its own.
        ("an update's trend of 6.9e-54 beside a value of 1.4e270", "holt_update",
         {"l": 0.0, "b": -0.0, "y": 1.392e270, "alpha": 1.0, "beta": 5e-324, "h": 1}, "wide"),
        ("an update's level of 5e-18 from a level and trend of 1e300", "holt_update",
         {"l": -1e300, "b": 1e300, "y": 0.5, "alpha": 1e-17, "beta": 0.5}, "wide"),
        # A level near the top of the range beside a trend no unit near 2^-1024
        # keeps: answered though the bounds' sums would pass the range there.
        ("an update at 1.7e308 with a trend of 1e-300 and alpha and beta 1e-300", "holt_update",
         {"l": 1.7e308, "b": 1e-300, "y": 1e-10, "alpha": 1e-300, "beta": 1e-300, "h": 1}, "wide"),
        ("an update at 1.7e308 with alpha and beta 2^-1074, two ahead", "holt_update",
         {"l": 1.7e308, "b": 3.1e-300, "y": 1e-10, "alpha": 5e-324, "beta": 5e-324, "h": 2}, "wide"),
        ("an update at 1.7e308 towards 1.5e308 with a trend of 1e-300", "holt_update",
         {"l": 1.7e308, "b": 1e-300, "y": 1.5e308, "alpha": 1e-300, "beta": 1e-300, "h": 1}, "wide"),
        # Subnormal parts beside it, which no lower unit keeps, and an error
        # y - l past the float range.
        ("an update at 1.7e308 with a subnormal trend", "holt_update",
         {"l": 1.7e308, "b": 1e-310, "y": 1e-10, "alpha": 1e-300, "beta": 1e-300, "h": 1}, "wide"),
        ("an update at 1.7e308 towards a subnormal observation", "holt_update",
         {"l": 1.7e308, "b": 1e-300, "y": 1e-320, "alpha": 1e-300, "beta": 1e-300, "h": 1}, "wide"),
        ("an update from -1.7e308 towards 1.7e308, alpha 2^-1074, a subnormal trend", "holt_update",
         {"l": -1.6983e308, "b": -1.5e-323, "y": 1.7e308, "alpha": 5e-324, "beta": 5e-324, "h": 1}, "wide"),
        ("a trend of 5.4e-175 under values of 1e150", "holt_linear_trend",
         {"x": [0.0, 0.0, -1.0, 0.0, -0.48, 0.0, 0.0, 1e150, 0.0, 1e150], "alpha": 0.058, "beta": 5e-324,
          "b0": 0.0}, "wide"),
        # Left at exactly 0.0 by cancellation, the trend climbs all the same:
        # the forecast beside it needs it.
        ("a trend of 0.134 that cancellation leaves at 0.0", "holt_linear_trend",
         {"x": [0.89, -0.7, 1.19, 5.9e135, -1.475e135, 0.23], "alpha": 1.0, "beta": 0.75}, "wide"),
        # The ladder does not ask for the series' length: 4,095 values and
        # 4,096 take the same rungs.
        ("a damped trend after outliers of 1e150 at the end of 4,095 values", "holt_damped_trend",
         {"x": wiggle(4088) + TAIL, "alpha": 1.0, "beta": 0.5, "phi": 0.5}, "wide"),
        ("a damped trend after outliers of 1e150 at the end of 4,096 values", "holt_damped_trend",
         {"x": wiggle(4089) + TAIL, "alpha": 1.0, "beta": 0.5, "phi": 0.5}, "wide"),
        ("simple smoothing, outputs among the subnormals", "simple_exponential_smoothing",
         {"x": [-8.4e-323, -1.43e-322, -1.43e-322], "alpha": 5e-324}, "plain"),
    ]
    for what, key, inputs, route in rows:
        exact = exact_smoothing(key, inputs)
        yield {"what": what, "key": key, "inputs": inputs, "route": route,
               "exact": {name: float(value) for name, value in exact.items()}}


def main():
    warnings.simplefilter("ignore")
    cases = [*ses_cases(), *holt_cases(), *holt_winters_cases()]
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text("".join(json.dumps(c) + "\n" for c in cases))
    print(f"{len(cases)} cases -> {OUT}")
    routes = list(route_cases())
    ROUTES_OUT.write_text("".join(json.dumps(c) + "\n" for c in routes))
    print(f"{len(routes)} cases -> {ROUTES_OUT}")


if __name__ == "__main__":
    main()
