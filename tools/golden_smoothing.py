#!/usr/bin/python3
"""Makes the golden file of time-series/tests/exponential_smoothing_test.cpp:
simple exponential smoothing, Holt's linear and damped methods and the
Holt-Winters methods computed by statsmodels with fixed parameters and the
same initial state as the procedures use.

Run from anywhere with the system CPython and python3-statsmodels:

    /usr/bin/python3 tools/golden_smoothing.py

It writes time-series/tests/data/smoothing/statsmodels.jsonl, one case a line:

    {"request": {"key": ..., "inputs": {symbol: text}}, "expect": {output: number}}

The request is what a user would send; "expect" holds statsmodels' values of
the outputs it can compare: the h-step forecast, the final level and trend and
the sum of squared one-step errors. The test solves each request and compares
at a relative 1e-12.
"""
import json
import math
import pathlib
import warnings

import numpy as np
from statsmodels.tsa.holtwinters import ExponentialSmoothing, Holt, SimpleExpSmoothing

OUT = pathlib.Path(__file__).resolve().parent.parent / "time-series/tests/data/smoothing/statsmodels.jsonl"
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


def main():
    warnings.simplefilter("ignore")
    cases = [*ses_cases(), *holt_cases(), *holt_winters_cases()]
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text("".join(json.dumps(c) + "\n" for c in cases))
    print(f"{len(cases)} cases -> {OUT}")


if __name__ == "__main__":
    main()
