#!/usr/bin/python3
"""Makes the golden files of time-series/tests/accuracy_decomposition_test.cpp.

The forecast-accuracy, classical-decomposition and interpolation procedures
transcribed in CPython, operation for operation in the order the native bodies
run them, with the work-budget steps counted the way the runtime counts them
(one step for each +, -, *, / and each < or <=; none for **, //, %, abs,
equality, subscripts and exact sums). The budget helpers come from
tools/golden_cores.py, the shared checks from tools/golden_checks.py and the
centred mean (the trend of the decomposition) from tools/golden_trends.py. Outside checks
come from numpy and statsmodels.

Run from the repository root with the system CPython, numpy and statsmodels:

    /usr/bin/python3 tools/golden_accuracy_decomposition.py

It writes, under time-series/tests/data/accuracy_decomposition/:

  cases.jsonl    one JSON object a line:
                 {"key": key, "args": [...], "steps": n, "result": repr}
                 or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                 args are the body's arguments by position (the flag of the
                 seasonal keys included): a JSON number with a "." or an
                 exponent is a float, any other an int; arrays are lists,
                 true/false bools; result is CPython's repr of the
                 transcription's answer; kind is Value or ZeroDivision (the
                 message is kept for Value only).
  outside.jsonl  one request a line with an outside library's answer:
                 {"request": {"key": ..., "inputs": {...}}, "expect": {output: value},
                  "scale": s}
                 the error measures from numpy's means of the error arrays;
                 the seasonal indices (first) and the seasonally adjusted
                 series (last) from statsmodels' seasonal_decompose with the
                 period m; linear interpolation from numpy.interp and the
                 exponential one from exp(numpy.interp of the logarithms). An
                 output must agree within 1e-12 * scale, where scale is the
                 larger of the two values' sizes and s: s is 0 for the ratios
                 and percentages, the data's largest size where a result may
                 come from a cancellation (the bias, additive indices, the
                 adjusted series, interpolated values), and for the
                 exponential interpolation, whose result is rounded to 12
                 significant digits, 10 times the value's size.

The files are deterministic.
"""

import math
import os
import random
import sys

import numpy
from statsmodels.tsa.seasonal import seasonal_decompose

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
import golden_trends as trends  # noqa: E402
from golden_cores import add, sub, mul, div, le, index  # noqa: E402
from golden_checks import (case_runner, floats, check_finite, check_finite_list, check_min_length,  # noqa: E402
                           check_positive_list, check_whole, refuse_underflow, round12, too_small, write_rows)

OUT_DIR = os.path.join("time-series", "tests", "data", "accuracy_decomposition")

# ------------------------------------------------------------------ checks


def check_same_length(a, b, name_a, name_b):
    if len(a) != len(b):
        raise ValueError(name_a + " and " + name_b + " must have the same length")


# ---------------------------------------------------------------- accuracy


def check_accuracy_inputs(y, f):
    y = check_finite_list(y, "the actual values")
    f = check_finite_list(f, "the forecasts")
    check_same_length(y, f, "the actual values", "the forecasts")
    e = [sub(yt, ft) for yt, ft in zip(y, f)]
    return y, f, e


def mean_absolute_of(e):
    return div(math.fsum([abs(et) for et in e]), len(e))


def mean_squared_error(y, f):
    y, f, e = check_accuracy_inputs(y, f)
    squares = [mul(et, et) for et in e]
    return {"mse": div(math.fsum(squares), len(e)), "n": len(e)}


def root_mean_squared_error(y, f):
    r = mean_squared_error(y, f)
    return {"rmse": math.sqrt(r["mse"]), "n": r["n"]}


def mean_absolute_error(y, f):
    y, f, e = check_accuracy_inputs(y, f)
    return {"mae": mean_absolute_of(e), "n": len(e)}


def mean_forecast_error(y, f):
    y, f, e = check_accuracy_inputs(y, f)
    return {"mean_error": div(math.fsum(e), len(e)), "n": len(e)}


def percent_mean(terms, n):
    return div(mul(100, math.fsum(terms)), n)


def mean_absolute_percentage_error(y, f):
    y, f, e = check_accuracy_inputs(y, f)
    if any([yt == 0 for yt in y]):
        raise ValueError("MAPE is undefined when an actual value is 0")
    terms = [abs(div(et, yt)) for et, yt in zip(e, y)]
    return {"mape": percent_mean(terms, len(e)), "n": len(e)}


def symmetric_mape(y, f):
    y, f, e = check_accuracy_inputs(y, f)
    if any([add(abs(yt), abs(ft)) == 0 for yt, ft in zip(y, f)]):
        raise ValueError("sMAPE is undefined when an actual value and its forecast are both 0")
    terms = [div(mul(2, abs(sub(yt, ft))), add(abs(yt), abs(ft))) for yt, ft in zip(y, f)]
    return {"smape": percent_mean(terms, len(e)), "n": len(e)}


def mean_absolute_scaled_error(y_train, y, f, sp):
    x = check_finite_list(y_train, "the training data")
    y, f, e = check_accuracy_inputs(y, f)
    sp = check_whole(sp, "the seasonal period sp", 1, None)
    T = len(x)
    if le(T, sp):
        raise ValueError("the training data must be longer than the seasonal period")
    d = [abs(sub(x[t], x[sub(t, sp)])) for t in range(sp, T)]
    scale = div(math.fsum(d), sub(T, sp))
    if scale == 0:
        raise ValueError("the naive in-sample error is 0 (constant training data): MASE is undefined")
    mae = mean_absolute_of(e)
    return {"mase": div(mae, scale), "mae": mae, "scale": scale}


# ------------------------------------------------------------ decomposition


def take_out(v, s, mult):
    return div(v, s) if mult else sub(v, s)


def seasonal_indices_core(x, m, mult):
    x = check_finite_list(x, "the series")
    m = check_whole(m, "the season length m", 2, 52)
    check_min_length(x, mul(2, m), "the series (two full seasons)")
    if mult:
        check_positive_list(x, "the series")
    n, h = len(x), m // 2
    trend = [None] * n
    for t in range(h, n - h):
        trend[t] = trends.centred_mean(x, t, h, m, m % 2 == 1)
    # A trend of values near the smallest doubles can round to zero.
    detrended = refuse_underflow(lambda: [None if tr is None else take_out(v, tr, mult) for v, tr in zip(x, trend)],
                                 too_small("the series"))
    means = []
    for s in range(m):
        season = [detrended[i] for i in range(s, len(x), m) if detrended[i] is not None]
        means.append(div(math.fsum(season), len(season)))
    overall = div(math.fsum(means), m)
    return x, refuse_underflow(lambda: [take_out(mean, overall, mult) for mean in means], too_small("the series"))


def seasonal_indices(x, m, mult):
    x, indices = seasonal_indices_core(x, m, mult)
    return {"indices": indices, "first": indices[0]}


def seasonally_adjusted(x, m, mult):
    x, S = seasonal_indices_core(x, m, mult)
    count = len(S)
    adjusted = [take_out(v, S[t % count], mult) for t, v in enumerate(x)]
    return {"adjusted": adjusted, "last": adjusted[-1]}


# ------------------------------------------------------------ interpolation


def interp_bracket(t, y, t0):
    t = check_finite_list(t, "the times")
    y = check_finite_list(y, "the values")
    check_same_length(t, y, "the times", "the values")
    check_min_length(t, 2, "the times")
    for a, b in zip(t, t[1:]):
        if le(b, a):
            raise ValueError("the times must be strictly increasing")
    t0 = check_finite(t0, "the time t0")
    if not (le(t[0], t0) and le(t0, t[-1])):
        raise ValueError("t0 must lie between the first and last time (no extrapolation)")
    i = cores.counted_max([j for j in range(index(sub(len(t), 1))) if le(t[j], t0)])
    return t, y, t0, i


def weight(t, t0, i):
    return div(sub(t0, t[i]), sub(t[add(i, 1)], t[i]))


def linear_interpolation(t, y, t0):
    t, y, t0, i = interp_bracket(t, y, t0)
    w = weight(t, t0, i)
    yi = y[i]
    y_next = y[add(i, 1)]
    return {"value": add(yi, mul(w, sub(y_next, yi)))}


def exponential_interpolation(t, y, t0):
    t, y, t0, i = interp_bracket(t, y, t0)
    check_positive_list(y, "the values")
    w = weight(t, t0, i)
    yi = y[i]
    y_next = y[add(i, 1)]
    return {"value": round12(mul(yi, div(y_next, yi) ** w))}


BODIES = {
    "mean_forecast_error": mean_forecast_error,
    "mean_absolute_error": mean_absolute_error,
    "mean_squared_error": mean_squared_error,
    "root_mean_squared_error": root_mean_squared_error,
    "mean_absolute_percentage_error": mean_absolute_percentage_error,
    "symmetric_mape": symmetric_mape,
    "mean_absolute_scaled_error": mean_absolute_scaled_error,
    "seasonal_indices_additive": seasonal_indices,
    "seasonal_indices_multiplicative": seasonal_indices,
    "seasonally_adjusted_additive": seasonally_adjusted,
    "seasonally_adjusted_multiplicative": seasonally_adjusted,
    "linear_interpolation": linear_interpolation,
    "exponential_interpolation": exponential_interpolation,
}

ACCURACY = ["mean_forecast_error", "mean_absolute_error", "mean_squared_error", "root_mean_squared_error",
            "mean_absolute_percentage_error", "symmetric_mape"]

KINDS = {ValueError: "Value", ZeroDivisionError: "ZeroDivision"}


case = case_runner(BODIES, KINDS)


def seasonal_case(kind, x, m, mult):
    key = ("seasonal_indices_" if kind == "indices" else "seasonally_adjusted_") + (
        "multiplicative" if mult else "additive")
    return case(key, x, m, mult)


# ------------------------------------------------------------------- cases

def worked_cases():
    rows = []
    c = rows.append
    y4, f4 = floats([10, 12, 14, 13]), floats([11, 12, 13, 15])
    y5, f5 = [102.5, 98.0, 110.2, 105.7, 99.9], [100.0, 101.0, 107.5, 104.0, 103.2]
    for key in ACCURACY:
        c(case(key, y4, f4))
        c(case(key, y5, f5))
        c(case(key, floats([1, 2, 3]), floats([1, 2])))
        c(case(key, floats([5]), floats([3])))
        c(case(key, floats([3]), floats([5])))
        c(case(key, y4, y4))
        c(case(key, [1.0, 2.0], [1.0, True]))
        c(case(key, [1.0, "x"], [1.0]))
        c(case(key, [], []))
        c(case(key, [1, 2], [2, 4]))
    c(case("mean_absolute_percentage_error", floats([0, 1]), floats([1, 1])))
    c(case("mean_absolute_percentage_error", [-0.0, 1.0], floats([1, 1])))
    c(case("mean_absolute_percentage_error", floats([0, 1]), floats([1])))
    c(case("symmetric_mape", floats([0]), floats([0])))
    c(case("symmetric_mape", floats([0]), floats([1])))
    c(case("symmetric_mape", floats([-3, 0]), floats([3, 2])))
    train = floats([10, 12, 11, 14, 13])
    c(case("mean_absolute_scaled_error", train, floats([15, 14, 16]), floats([14, 15, 15]), 1))
    c(case("mean_absolute_scaled_error", floats([20, 30, 25, 22, 31, 27]), floats([24, 33]), floats([23, 30]), 3))
    c(case("mean_absolute_scaled_error", floats([20, 30, 25, 22, 31, 27]), floats([24, 33]), floats([23, 30]), 3.0))
    c(case("mean_absolute_scaled_error", floats([5, 5, 5]), floats([1]), floats([2]), 1))
    c(case("mean_absolute_scaled_error", floats([1, 2, 1, 2]), floats([1]), floats([2]), 2))
    c(case("mean_absolute_scaled_error", floats([1, 2, 1, 2]), floats([1]), floats([2]), 1))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2]), 3))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2]), 2))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2]), 0))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2]), 1.5))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2]), True))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2]), 10 ** 30))
    c(case("mean_absolute_scaled_error", [1.0, True], floats([1]), floats([2, 3]), 0))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), floats([1]), floats([2, 3]), 0))
    c(case("mean_absolute_scaled_error", floats([1, 2, 3]), [], [], 1))
    quarterly = floats([30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51])
    odd = floats([10, 14, 9, 11, 15, 10, 12, 16, 11])
    for kind in ("indices", "adjusted"):
        for mult in (False, True):
            c(seasonal_case(kind, quarterly, 4, mult))
            c(seasonal_case(kind, odd, 3, mult))
            c(seasonal_case(kind, floats([1, 3, 2, 4]), 2, mult))
            c(seasonal_case(kind, quarterly, 4.0, mult))
            c(seasonal_case(kind, floats([1, 2, 3, 4, 5]), 4, mult))
            c(seasonal_case(kind, floats(range(1, 8)), 4, mult))
            c(seasonal_case(kind, floats(range(1, 8)), 53, mult))
            c(seasonal_case(kind, floats(range(1, 8)), 1, mult))
            c(seasonal_case(kind, floats(range(1, 8)), 2.5, mult))
            c(seasonal_case(kind, [1.0, 2.0, True, 4.0], 2, mult))
            c(seasonal_case(kind, floats([3, -1, 4, 0, 5, 2]), 2, mult))
            c(seasonal_case(kind, floats([5, 5, 5, 5]), 2, mult))
            c(seasonal_case(kind, [float(1 + (t % 52) + t / 10) for t in range(104)], 52, mult))
    c(case("linear_interpolation", floats([1, 2, 3, 4]), floats([10, 14, 13, 18]), 2.5))
    c(case("linear_interpolation", floats([0, 5, 10]), [3.2, 4.7, 4.1], 8.0))
    c(case("linear_interpolation", floats([0, 5, 10]), [3.2, 4.7, 4.1], 12.0))
    c(case("linear_interpolation", floats([0, 5, 10]), [3.2, 4.7, 4.1], 0.0))
    c(case("linear_interpolation", floats([0, 5, 10]), [3.2, 4.7, 4.1], 5))
    c(case("linear_interpolation", floats([0, 5, 10]), [3.2, 4.7, 4.1], -0.5))
    c(case("linear_interpolation", floats([0, 1]), [3.7, 0.7], 1.0))
    c(case("linear_interpolation", floats([1, 2]), floats([-1, 4]), 1.5))
    c(case("linear_interpolation", floats([2, 2, 3, 4]), floats([1, 2, 3, 4]), 3.0))
    c(case("linear_interpolation", floats([1, 3, 2, 4]), floats([1, 2, 3, 4]), 3.0))
    c(case("linear_interpolation", floats([1]), floats([1]), 1.0))
    c(case("linear_interpolation", floats([1]), floats([1, 2]), 1.0))
    c(case("linear_interpolation", floats([0, 1]), floats([5, 5]), 0.25))
    c(case("linear_interpolation", floats([0, 1]), floats([5, 5]), True))
    c(case("linear_interpolation", [0.0, True], floats([5, 5]), 0.5))
    c(case("linear_interpolation", floats([0, 1]), [5.0, "5"], 0.5))
    c(case("exponential_interpolation", floats([1, 2, 3, 4]), floats([100, 120, 150, 170]), 2.5))
    c(case("exponential_interpolation", floats([2000, 2010]), [6.1, 6.9], 2004.0))
    c(case("exponential_interpolation", floats([1, 2]), floats([-1, 4]), 1.5))
    c(case("exponential_interpolation", floats([1, 2, 3]), floats([1, 4, 0]), 1.5))
    c(case("exponential_interpolation", floats([2, 2, 3, 4]), floats([1, 2, 3, 4]), 3.0))
    c(case("exponential_interpolation", floats([0, 1]), [3.7, 0.7], 1.0))
    c(case("exponential_interpolation", floats([0, 1, 2]), [3.7, 0.7, 2.9], 1))
    c(case("exponential_interpolation", floats([0, 1]), floats([5, 5]), 0.75))
    c(case("exponential_interpolation", floats([0, 5, 10]), [3.2, 4.7, 4.1], 12.0))
    return rows


def random_values(rng, n, positive):
    style = rng.choice(["ints", "floats", "trend"])
    if style == "ints":
        low = 1 if positive else -9
        return [float(rng.randint(low, 20)) for _ in range(n)]
    if style == "floats":
        return [rng.uniform(0.1 if positive else -50, 50) for _ in range(n)]
    return [abs(rng.uniform(0.5, 1.5) * t + rng.gauss(10, 3)) + 0.1 for t in range(1, n + 1)]


def random_seasonal(rng, n, m):
    level = rng.uniform(20, 200)
    pattern = [rng.uniform(0.7, 1.3) for _ in range(m)]
    slope = rng.uniform(-1, 3)
    return [(level + slope * t) * pattern[t % m] + rng.gauss(0, 2) for t in range(n)]


def random_times(rng, n):
    t = [rng.uniform(-10, 10)]
    for _ in range(n - 1):
        t.append(t[-1] + rng.choice([1.0, rng.uniform(0.01, 5)]))
    return t


def random_cases(rng):
    rows = []
    for _ in range(40):
        n = rng.randint(1, 30)
        y = random_values(rng, n, rng.random() < 0.5)
        f = [v + rng.gauss(0, 3) for v in y]
        for key in ACCURACY:
            rows.append(case(key, y, f))
        train = random_values(rng, rng.randint(2, 30), False)
        rows.append(case("mean_absolute_scaled_error", train, y, f, rng.randint(1, len(train))))
    for _ in range(30):
        m = rng.randint(2, 12)
        n = rng.randint(2 * m, 5 * m)
        x = random_seasonal(rng, n, m)
        mult = rng.random() < 0.5
        rows.append(seasonal_case("indices", x, m, mult))
        rows.append(seasonal_case("adjusted", x, m, mult))
    for _ in range(30):
        n = rng.randint(2, 12)
        t = random_times(rng, n)
        y = random_values(rng, n, rng.random() < 0.7)
        t0 = rng.choice([rng.uniform(t[0], t[-1]), rng.choice(t)])
        rows.append(case("linear_interpolation", t, y, t0))
        rows.append(case("exponential_interpolation", t, y, t0))
    return rows


# ------------------------------------------------------------- outside checks

def texts(values):
    return ", ".join(repr(v) for v in values)


def outside(key, inputs, expect, scale):
    return {"request": {"key": key, "inputs": inputs}, "expect": expect, "scale": scale}


def outside_cases(rng):
    rows = []
    for _ in range(20):
        n = rng.randint(2, 30)
        y = numpy.array(random_values(rng, n, True))
        f = y + numpy.array([rng.gauss(1, 3) for _ in range(n)])
        f[f == 0] = 0.5
        e = y - f
        size = float(numpy.max(numpy.abs(numpy.concatenate([y, f]))))
        inputs = {"y": texts(y), "f": texts(f)}
        mse = float(numpy.mean(e * e))
        rows.append(outside("mean_forecast_error", inputs, {"mean_error": float(numpy.mean(e))}, size))
        rows.append(outside("mean_absolute_error", inputs, {"mae": float(numpy.mean(numpy.abs(e)))}, 0))
        rows.append(outside("mean_squared_error", inputs, {"mse": mse}, 0))
        rows.append(outside("root_mean_squared_error", inputs, {"rmse": float(numpy.sqrt(mse))}, 0))
        rows.append(outside("mean_absolute_percentage_error", inputs,
                            {"mape": float(100 * numpy.mean(numpy.abs(e / y)))}, 0))
        rows.append(outside("symmetric_mape", inputs,
                            {"smape": float(100 * numpy.mean(2 * numpy.abs(e) / (numpy.abs(y) + numpy.abs(f))))}, 0))
        train = numpy.array(random_values(rng, rng.randint(3, 30), False))
        sp = rng.randint(1, len(train) - 1)
        scale = float(numpy.mean(numpy.abs(train[sp:] - train[:-sp])))
        if scale != 0:
            mae = float(numpy.mean(numpy.abs(e)))
            rows.append(outside("mean_absolute_scaled_error", dict(inputs, y_train=texts(train), sp=str(sp)),
                                {"mase": mae / scale, "mae": mae, "scale": scale}, 0))
    for _ in range(20):
        m = rng.randint(2, 12)
        n = rng.randint(2 * m, 5 * m)
        x = numpy.array(random_seasonal(rng, n, m))
        size = float(numpy.max(numpy.abs(x)))
        for model in ("additive", "multiplicative"):
            seasonal = seasonal_decompose(x, model=model, period=m).seasonal
            adjusted = x / seasonal if model == "multiplicative" else x - seasonal
            inputs = {"x": texts(x), "m": str(m)}
            rows.append(outside("seasonal_indices_" + model, inputs, {"first": float(seasonal[0])},
                                0 if model == "multiplicative" else size))
            rows.append(outside("seasonally_adjusted_" + model, inputs, {"last": float(adjusted[-1])}, size))
    for _ in range(20):
        n = rng.randint(2, 12)
        t = random_times(rng, n)
        y = random_values(rng, n, True)
        t0 = rng.choice([rng.uniform(t[0], t[-1]), rng.choice(t)])
        inputs = {"t": texts(t), "y": texts(y), "t0": repr(t0)}
        size = max(abs(v) for v in y)
        rows.append(outside("linear_interpolation", inputs, {"value": float(numpy.interp(t0, t, y))}, size))
        value = float(numpy.exp(numpy.interp(t0, t, numpy.log(y))))
        rows.append(outside("exponential_interpolation", inputs, {"value": value}, 10 * value))
    return rows


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(11108)
    write_rows(OUT_DIR, "cases.jsonl", worked_cases() + random_cases(rng))
    write_rows(OUT_DIR, "outside.jsonl", outside_cases(rng))


if __name__ == "__main__":
    main()
