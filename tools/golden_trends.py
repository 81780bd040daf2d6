#!/usr/bin/python3
"""Makes the golden files of time-series/tests/trend_average_test.cpp.

The trend, moving-average, test and growth procedures transcribed in CPython,
operation for operation in the order the native bodies run them, with the
work-budget steps counted the way the runtime counts them (one step for each
+, -, *, / and each < or <=; none for **, //, %, abs, equality, subscripts and
exact sums). The shared cores (least squares, segment_sse) and the budget
helpers come from tools/golden_cores.py. Outside checks come from scipy.

Run from the repository root with the system CPython and scipy:

    /usr/bin/python3 tools/golden_trends.py

It writes, under time-series/tests/data/trends/:

  cases.jsonl   one JSON object a line:
                {"key": key, "args": [...], "steps": n, "result": repr}
                or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                args are the body's arguments by position: a JSON number with a
                "." or an exponent is a float, any other an int; arrays are
                lists, null None, true/false bools and strings str; result is
                CPython's repr of the transcription's answer; kind is Value,
                ZeroDivision or Overflow (the message is kept for Value only).
  scipy.jsonl   one series a line with scipy's answers:
                {"x": [...], "theil_slope": s, "theil_intercept": i, "tau": t,
                 "tie_pairs": p}
                theil_slope and theil_intercept from scipy.stats.theilslopes at
                the times 1..n, tau the tau-b of scipy.stats.kendalltau of the
                series against its times, tie_pairs the number of tied pairs of
                the series; Sen's slope must agree to 1e-12 relative, and the
                Mann-Kendall S must equal tau * sqrt((n0 - tie_pairs) * n0),
                n0 = n (n - 1) / 2, to 1e-12 relative.

The files are deterministic.
"""

import math
import os
import random
import sys

import numpy
import scipy.stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
from golden_cores import add, sub, mul, div, lt, le, index  # noqa: E402
from golden_checks import (case_runner, floats, check_finite_list, check_min_length, check_not_constant,  # noqa: E402
                           check_positive_list, check_whole, in_double_range, refuse_overflow, refuse_underflow,
                           round12, too_large, too_small, write_rows)

OUT_DIR = os.path.join("time-series", "tests", "data", "trends")

# ------------------------------------------------------------------ checks


def time_index(n):
    return [float(t) for t in range(1, index(add(n, 1)))]


# --------------------------------------------------------- moving averages


def check_series_and_window(x, k):
    x = check_finite_list(x, "the series")
    k = check_whole(k, "the window k", 1, None)
    if lt(len(x), k):
        raise ValueError("the window k must not exceed the number of values")
    return x, k


def window_count(x, k):
    return index(add(sub(len(x), k), 1))


def simple_moving_average(x, k):
    x, k = check_series_and_window(x, k)
    sma = []
    for i in range(window_count(x, k)):
        sma.append(div(math.fsum(x[i:add(i, k)]), k))
    return {"sma": sma, "last": sma[-1], "count": len(sma)}


def linearly_weighted_moving_average(x, k):
    x, k = check_series_and_window(x, k)
    d = div(mul(k, add(k, 1)), 2)
    lwma = []
    for i in range(window_count(x, k)):
        weighted = [mul(add(j, 1), x[add(i, j)]) for j in range(k)]
        lwma.append(div(math.fsum(weighted), d))
    return in_double_range({"lwma": lwma, "last": lwma[-1]}, too_large("the series"))


def centred_moving_average(x, k):
    x = check_finite_list(x, "the series")
    k = check_whole(k, "the window k", 2, None)
    h = k // 2
    n = len(x)
    odd = k % 2
    if lt(n, k if odd else add(k, 1)):
        raise ValueError("the series is too short for a centred moving average of this length")
    cma = [centred_mean(x, t, h, k, odd) for t in range(h, index(sub(n, h)))]
    return {"cma": cma, "first_index": add(h, 1), "first": cma[0]}


def centred_mean(x, t, h, k, odd):
    """The centred average of length k around t; the decomposition's trend too."""
    start = sub(t, h)
    if odd:
        stop = add(add(t, h), 1)
        return div(math.fsum(x[start:stop]), k)
    first_half = mul(0.5, x[start])
    inner_start = add(start, 1)
    end = add(t, h)
    inner_sum = math.fsum(x[inner_start:end])
    last_half = mul(0.5, x[end])
    return div(add(add(first_half, inner_sum), last_half), k)


# ------------------------------------------------------------------ trends


def check_horizon(h):
    return check_whole(h, "the horizon h", 1, 10000)


def trend_rows(n, with_square):
    rows = []
    for t in time_index(n):
        row = [1.0, t]
        if with_square:
            row.append(mul(t, t))
        rows.append(row)
    return rows


def linear_trend_forecast(x, h):
    x = check_finite_list(x, "the series")
    check_min_length(x, 3, "the series")
    check_not_constant(x, "the series")
    h = check_horizon(h)
    n = len(x)
    rows = trend_rows(n, False)
    beta, e, _ = refuse_overflow(lambda: cores.least_squares(rows, x), too_large("the series"))
    sse = math.fsum([mul(v, v) for v in e])
    sst = refuse_overflow(lambda: cores.segment_sse(x), too_large("the series"))
    r_squared = sub(1, refuse_underflow(lambda: div(sse, sst), too_small("the series")))
    forecast = add(beta[0], mul(beta[1], add(n, h)))
    return in_double_range({"slope": beta[1], "intercept": beta[0], "forecast": forecast, "r_squared": r_squared},
                           too_large("the series"))


def quadratic_trend_forecast(x, h):
    x = check_finite_list(x, "the series")
    check_min_length(x, 4, "the series")
    h = check_horizon(h)
    n = len(x)
    beta = refuse_overflow(lambda: cores.least_squares(trend_rows(n, True), x), too_large("the series"))[0]
    T = add(n, h)
    forecast = add(add(beta[0], mul(beta[1], T)), mul(mul(beta[2], T), T))
    return in_double_range({"b0": beta[0], "b1": beta[1], "b2": beta[2], "forecast": forecast}, too_large("the series"))


def trend_level(a, exponent):
    """a * e^exponent; when e^exponent alone overflows, a times its quarter four times."""
    try:
        factor = math.exp(exponent)
    except OverflowError:
        quarter = math.exp(div(exponent, 4))
        level = a
        for _ in range(4):
            level = mul(level, quarter)
        return level
    return mul(a, factor)


def exponential_trend_forecast(x, h):
    x = check_finite_list(x, "the series")
    check_min_length(x, 3, "the series")
    check_positive_list(x, "the series")
    h = check_horizon(h)
    n = len(x)
    rows = trend_rows(n, False)
    y = [math.log(v) for v in x]
    beta = cores.least_squares(rows, y)[0]
    a_raw = in_double_range(refuse_overflow(lambda: math.exp(beta[0]), too_large("the series")), too_large("the series"))
    a = round12(a_raw)
    b = round12(beta[1])
    growth_rate = round12(math.expm1(beta[1]))
    beyond_horizon = "the forecast is too large for double precision at this horizon h"
    exponent = mul(beta[1], add(n, h))
    level = refuse_overflow(lambda: trend_level(a_raw, exponent), beyond_horizon)
    forecast = round12(in_double_range(level, beyond_horizon))
    return {"a": a, "b": b, "growth_rate": growth_rate, "forecast": forecast}


def trend_seasonal_regression(x, m, h):
    x = check_finite_list(x, "the series")
    m = check_whole(m, "the season length m", 2, 52)
    h = check_whole(h, "the horizon h", 1, 10000)
    n = len(x)
    if lt(n, add(m, 3)):
        raise ValueError("the series needs at least m + 3 values")

    def season_dummy_row(t):
        s = sub(t, 1) % m
        row = [1.0, float(t)]
        for j in range(1, m):
            row.append(1.0 if s == j else 0.0)
        return row

    rows = [season_dummy_row(t) for t in range(1, index(add(n, 1)))]
    beta = refuse_overflow(lambda: cores.least_squares(rows, x), too_large("the series"))[0]
    effects = add([0.0], beta[2:])
    T = add(n, h)
    forecast = add(add(beta[0], mul(beta[1], T)), effects[sub(T, 1) % m])
    return in_double_range({"forecast": forecast, "intercept": beta[0], "slope": beta[1], "season_effects": effects},
                           too_large("the series"))


def drift_forecast(x, h):
    x = check_finite_list(x, "the series")
    check_min_length(x, 2, "the series")
    h = check_whole(h, "the horizon h", 1, 100000)
    drift = div(sub(x[-1], x[0]), sub(len(x), 1))
    forecast = add(x[-1], mul(h, drift))
    return {"drift": drift, "forecast": forecast}


# ------------------------------------------------------ Mann-Kendall, Sen


def merge_sort(items):
    # Top-down and stable: a right item goes first only when strictly smaller.
    if len(items) < 2:
        return list(items)
    mid = len(items) // 2
    left = merge_sort(items[:mid])
    right = merge_sort(items[mid:])
    out, i, j = [], 0, 0
    while i < len(left) and j < len(right):
        if lt(right[j], left[i]):
            out.append(right[j])
            j += 1
        else:
            out.append(left[i])
            i += 1
    return out + left[i:] + right[j:]


def series_median(values):
    c = merge_sort(values)
    m = len(c)
    if m % 2:
        return c[m // 2]
    return div(add(c[sub(m // 2, 1)], c[m // 2]), 2.0)


def variance_term(t):
    return mul(mul(t, sub(t, 1)), add(mul(2, t), 5))


def mann_kendall_test(x):
    x = check_finite_list(x, "the series")
    check_min_length(x, 4, "the series")
    n = len(x)
    s = 0
    for i in range(n):
        for j in range(i + 1, n):
            s = add(s, sub(lt(x[i], x[j]), lt(x[j], x[i])))
    count = {}
    for v in x:
        count[v] = add(count.get(v, 0), 1)
    ties = 0
    for t in count.values():
        ties = add(ties, variance_term(t))
    var_s = div(sub(variance_term(n), ties), 18)
    if le(var_s, 0):
        raise ValueError("the series must not be constant")
    if lt(0, s):
        z = div(sub(s, 1), math.sqrt(var_s))
    elif lt(s, 0):
        z = div(add(s, 1), math.sqrt(var_s))
    else:
        z = 0.0
    p_value = round12(math.erfc(div(abs(z), math.sqrt(2))))
    return {"s": s, "var_s": var_s, "z": z, "p_value": p_value}


def sens_slope(x):
    x = check_finite_list(x, "the series")
    check_min_length(x, 3, "the series")
    n = len(x)
    slopes = []
    for i in range(n):
        for j in range(i + 1, n):
            slopes.append(div(sub(x[j], x[i]), sub(j, i)))
    slope = series_median(slopes)
    intercept = sub(series_median(x), div(mul(slope, add(n, 1)), 2))
    return {"slope": slope, "intercept": intercept}


# ------------------------------------------------------------------ growth


def lag_differences(y, lag):
    out = []
    for t in range(index(lag), len(y)):
        out.append(sub(y[t], y[sub(t, lag)]))
    return out


def differencing(x, d, D, s):
    x = check_finite_list(x, "the series")
    d = check_whole(d, "the differencing order d", 0, 3)
    D = check_whole(D, "the seasonal differencing order D", 0, 2)
    if add(d, D) == 0:
        raise ValueError("at least one difference (d or D) is needed")
    if D != 0:
        if s is None:
            raise ValueError("a seasonal difference needs the seasonal lag s")
        s = check_whole(s, "the seasonal lag s", 2, 52)
    y = x[:]
    for _ in range(D):
        y = lag_differences(y, s)
    for _ in range(d):
        y = lag_differences(y, 1)
    if lt(len(y), 1):
        raise ValueError("the series is too short for these differences")
    return in_double_range({"differenced": y, "last": y[-1], "length": len(y)}, too_large("the series"))


def compound_average_growth_rate(x):
    x = check_finite_list(x, "the series")
    check_min_length(x, 2, "the series")
    check_positive_list(x, "the series")
    periods = sub(len(x), 1)
    g = div(x[-1], x[0]) ** div(1.0, periods)
    growth = sub(g, 1)
    rate = round12(growth)
    rate_percent = round12(mul(100, growth))
    total_growth = round12(sub(div(x[-1], x[0]), 1))
    return {"rate": rate, "rate_percent": rate_percent, "total_growth": total_growth, "periods": periods}


BODIES = {
    "simple_moving_average": simple_moving_average,
    "linearly_weighted_moving_average": linearly_weighted_moving_average,
    "centred_moving_average": centred_moving_average,
    "linear_trend_forecast": linear_trend_forecast,
    "quadratic_trend_forecast": quadratic_trend_forecast,
    "exponential_trend_forecast": exponential_trend_forecast,
    "trend_seasonal_regression": trend_seasonal_regression,
    "drift_forecast": drift_forecast,
    "mann_kendall_test": mann_kendall_test,
    "sens_slope": sens_slope,
    "differencing": differencing,
    "compound_average_growth_rate": compound_average_growth_rate,
}

KINDS = {ValueError: "Value", ZeroDivisionError: "ZeroDivision", OverflowError: "Overflow"}


case = case_runner(BODIES, KINDS)


# ------------------------------------------------------------------- cases

def worked_cases():
    rows = []
    c = lambda key, *args: rows.append(case(key, *args))  # noqa: E731
    # Moving averages.
    c("simple_moving_average", floats([10, 12, 14, 13, 15]), 3)
    c("simple_moving_average", floats([5, 7, 6, 8, 9, 10]), 4)
    c("simple_moving_average", floats([5, 7, 6, 8]), 1)
    c("simple_moving_average", [], 2)
    c("simple_moving_average", floats([1, 2, 3]), 4.0)
    c("simple_moving_average", floats([1, 2, 3]), True)
    c("simple_moving_average", [1.0, "2"], 1)
    c("linearly_weighted_moving_average", floats([10, 12, 14, 13, 15]), 3)
    c("linearly_weighted_moving_average", floats([20, 22, 21, 25]), 4)
    c("linearly_weighted_moving_average", floats([1, 2]), 0)
    c("centred_moving_average", floats([12, 15, 14, 18, 20, 19, 23, 25]), 4)
    c("centred_moving_average", floats([5, 8, 6, 9, 7]), 3)
    c("centred_moving_average", floats([1, 2, 3]), 2)
    c("centred_moving_average", floats([1, 2, 3, 4]), 4)
    c("centred_moving_average", floats([1, 2]), 3)
    c("centred_moving_average", floats([1, 2, 3]), 1)
    c("centred_moving_average", floats([1, 2, 3, 4, 5]), 4.5)
    # Trends.
    c("linear_trend_forecast", floats([12, 15, 17, 20, 22, 25]), 2)
    c("linear_trend_forecast", floats([2, 4, 6, 8]), 1)
    c("linear_trend_forecast", floats([4, 4, 4, 4]), 1)
    c("linear_trend_forecast", floats([1, 2, 4]), 10000)
    c("linear_trend_forecast", floats([1, 2, 4]), 10001)
    c("quadratic_trend_forecast", floats([3, 5, 9, 15, 22, 32]), 1)
    c("quadratic_trend_forecast", floats([4, 4, 4, 4]), 1)
    c("quadratic_trend_forecast", floats([40, 44, 50, 58, 69, 81, 95]), 2)
    c("exponential_trend_forecast", floats([100, 112, 124, 140, 155]), 1)
    c("exponential_trend_forecast", floats([2.1, 2.6, 3.4, 4.1, 5.2, 6.6]), 3)
    c("exponential_trend_forecast", floats([5, -1, 3]), 1)
    c("exponential_trend_forecast", [1e-300, 1.0, 1e300], 10000)
    c("exponential_trend_forecast", [113.0, 85.0, 124.00000045, 73.0, 1e300], 1)
    c("trend_seasonal_regression", floats([30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51]), 4, 1)
    c("trend_seasonal_regression", floats([12, 18, 15, 14, 20, 17, 16, 22, 19]), 3, 2)
    c("trend_seasonal_regression", floats([30, 21, 29, 31, 40, 30]), 4, 1)
    c("drift_forecast", floats([100, 104, 103, 109, 112]), 3)
    c("drift_forecast", [52.0, 50.5, 49.8, 47.1], 1)
    c("drift_forecast", floats([3, 8]), 100000)
    # Mann-Kendall and Sen.
    c("mann_kendall_test", floats([12, 14, 13, 17, 16, 19, 25, 21, 24]))
    c("mann_kendall_test", floats([5, 3, 5, 6, 4, 7, 7, 8, 6, 9]))
    c("mann_kendall_test", floats([1, 2, 3, 4]))
    c("mann_kendall_test", floats([4, 3, 2, 1]))
    c("mann_kendall_test", floats([1, 2, 2, 1]))
    c("mann_kendall_test", [0.0, -0.0, 1.0, 2.0])
    c("mann_kendall_test", floats([3, 3, 3, 3, 3]))
    c("sens_slope", floats([12, 14, 13, 17, 16, 19, 25]))
    c("sens_slope", floats([1, 2, 4, 8]))
    c("sens_slope", floats([5, 5, 5]))
    c("sens_slope", [3.2, 3.0, 3.9, 4.1, 3.8, 4.6])
    # Growth.
    c("differencing", floats([3, 5, 9, 15, 23, 33]), 2, 0, None)
    c("differencing", floats([10, 14, 9, 12, 11, 16, 10, 13]), 0, 1, 4)
    c("differencing", floats([10, 14, 9, 12, 11, 16, 10, 13, 12, 18, 11, 15]), 1, 1, 4)
    c("differencing", floats([1, 2, 3, 4, 5]), 0, 1, 12)
    c("differencing", floats([1, 2, 3, 4, 5]), 1, 0, 60)
    c("differencing", floats([1, 2, 3, 4, 5]), 0, 0, None)
    c("compound_average_growth_rate", floats([100, 110, 125, 133, 150]))
    c("compound_average_growth_rate", floats([2000, 2300, 2100, 2600]))
    c("compound_average_growth_rate", floats([200, 100]))
    return rows


def random_series(rng, n):
    style = rng.choice(["ints", "floats", "trend", "growth"])
    if style == "ints":
        return [float(rng.randint(0, 9)) for _ in range(n)]
    if style == "floats":
        return [rng.uniform(-50, 50) for _ in range(n)]
    if style == "trend":
        return [rng.uniform(0.5, 1.5) * t + rng.gauss(0, 3) for t in range(1, n + 1)]
    return [100 * 1.04 ** t * rng.uniform(0.9, 1.1) for t in range(n)]


def random_cases(rng):
    rows = []
    for _ in range(30):
        n = rng.randint(2, 40)
        x = random_series(rng, n)
        k = rng.randint(1, n)
        h = rng.randint(1, 50)
        rows.append(case("simple_moving_average", x, k))
        rows.append(case("linearly_weighted_moving_average", x, k))
        rows.append(case("centred_moving_average", x, rng.randint(2, n)))
        rows.append(case("drift_forecast", x, h))
        rows.append(case("differencing", x, rng.randint(0, 3), rng.randint(0, 2), rng.randint(2, 6)))
        rows.append(case("compound_average_growth_rate", x))
        if n >= 3:
            rows.append(case("sens_slope", x))
            rows.append(case("linear_trend_forecast", x, h))
            rows.append(case("exponential_trend_forecast", x, h))
        if n >= 4:
            rows.append(case("mann_kendall_test", x))
            rows.append(case("quadratic_trend_forecast", x, h))
        if n >= 5:
            rows.append(case("trend_seasonal_regression", x, rng.randint(2, max(2, n - 3)), h))
    return rows


def scipy_cases(rng):
    rows = []
    for _ in range(40):
        n = rng.randint(4, 60)
        x = random_series(rng, n)
        t = numpy.arange(1, n + 1, dtype=float)
        theil = scipy.stats.theilslopes(x, t)
        tau = scipy.stats.kendalltau(x, t).statistic
        counts = {}
        for v in x:
            counts[v] = counts.get(v, 0) + 1
        tie_pairs = sum(c * (c - 1) // 2 for c in counts.values())
        rows.append({"x": x, "theil_slope": float(theil.slope), "theil_intercept": float(theil.intercept),
                     "tau": float(tau), "tie_pairs": tie_pairs})
    return rows


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(5110)
    write_rows(OUT_DIR, "cases.jsonl", worked_cases() + random_cases(rng))
    write_rows(OUT_DIR, "scipy.jsonl", scipy_cases(rng))


if __name__ == "__main__":
    main()
