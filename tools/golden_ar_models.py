#!/usr/bin/python3
"""Makes the golden files of time-series/tests/ar_models_test.cpp.

The AR and ARIMA model procedures transcribed in CPython, operation for
operation in the order the native bodies run them, with the work-budget steps
counted the way the runtime counts them (one step for each +, -, *, / and each
< or <=, list concatenation included; none for **, unary minus, abs,
equality, subscripts and exact sums). The negative index -1 - i of the AR
forecasts is computed by the runtime and counts; the other positions are plain
loop bookkeeping. The shared cores (sample autocorrelations, Durbin-Levinson,
least squares) and budget helpers come from tools/golden_cores.py, the
argument checks from tools/golden_checks.py. Outside checks come from
statsmodels.

Run from the repository root with the system CPython and statsmodels:

    /usr/bin/python3 tools/golden_ar_models.py

It writes, under time-series/tests/data/ar_models/:

  cases.jsonl        one JSON object a line:
                     {"key": key, "args": [...], "steps": n, "result": repr}
                     or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                     args are the body's arguments by position: a JSON number
                     with a "." or an exponent is a float, any other an int;
                     arrays are lists, null None, true/false bools and strings
                     str; result is CPython's repr of the transcription's
                     answer; kind is Value, Index or Type (the message is kept
                     for Value only).
  statsmodels.jsonl  one request a line with statsmodels' values of the same
                     quantities: {"request": {"key": k, "inputs": {...}},
                     "expect": {output: number or list}}; every number must
                     agree within a relative 1e-12.

The files are deterministic.
"""

import math
import os
import random
import sys
import warnings

import numpy
from statsmodels.regression.linear_model import yule_walker
from statsmodels.tsa.ar_model import AutoReg
from statsmodels.tsa.arima_process import ArmaProcess
from statsmodels.tsa.statespace.sarimax import SARIMAX
from statsmodels.tsa.stattools import levinson_durbin

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
from golden_cores import add, sub, mul, div, lt, le, index  # noqa: E402
from golden_checks import (case_runner, check_finite, check_finite_list, check_min_length,  # noqa: E402
                           check_not_constant, check_positive, check_whole, in_double_range, round12,
                           too_large, too_small, write_rows)

OUT_DIR = os.path.join("time-series", "tests", "data", "ar_models")
Z_975 = 1.959963984540054

# ------------------------------------------------------------------ checks


def is_stationary_poly(c):
    # The shared step-down root test of the ARMA procedures.
    a = list(c)
    kappas = []
    for k in range(len(a), 0, -1):
        kappa = a[k - 1]
        kappas.append(kappa)
        if le(1, abs(kappa)):
            break
        a = [div(add(a[j], mul(kappa, a[k - 2 - j])), sub(1, mul(kappa, kappa))) for j in range(k - 1)]
    return all(lt(abs(kappa), 1) for kappa in kappas)


# ------------------------------------------------- quadratic lag polynomials


def scaled_root_modulus(p, q):
    # The roots of z^2 + (p / 2^k) z + q / 4^k are those of z^2 + p z + q
    # divided by 2^k: found there when p * p or 4 * q passes the float range.
    def exponent(v):
        return math.frexp(v)[1] - 1
    for_p = 0 if p == 0.0 else exponent(p) - 510
    for_q = 0 if q == 0.0 else int((exponent(q) - 1018) / 2) + 1
    k = max(1, for_p, for_q)
    m, kind = quadratic_root_modulus(math.ldexp(p, -k), math.ldexp(q, -2 * k))
    return (math.ldexp(m, k), kind)


def quadratic_root_modulus(p, q):
    p_squared = mul(p, p)
    four_q = mul(4, q)
    if not (math.isfinite(p_squared) and math.isfinite(four_q)):
        return scaled_root_modulus(p, q)
    disc = sub(p_squared, four_q)
    if le(0, disc):
        s = math.sqrt(disc)
        r1 = abs(div(add(-p, s), 2))
        r2 = abs(div(sub(-p, s), 2))
        return (r1 if not lt(r1, r2) else r2, "real")
    return (math.sqrt(q), "complex")


def ar2_stationarity(phi1, phi2):
    phi1 = check_finite(phi1, "phi1")
    phi2 = check_finite(phi2, "phi2")
    m, kind = quadratic_root_modulus(-phi1, -phi2)
    return {"stationary": "yes" if lt(m, 1) else "no", "max_modulus": m, "roots": kind}


def ma2_invertibility(theta1, theta2):
    theta1 = check_finite(theta1, "theta1")
    theta2 = check_finite(theta2, "theta2")
    m, kind = quadratic_root_modulus(theta1, theta2)
    return {"invertible": "yes" if lt(m, 1) else "no", "max_modulus": m, "roots": kind}


# ------------------------------------------------------------- AR(2), AR(1)


def ar2_theoretical_acf(phi1, phi2, K):
    phi1 = check_finite(phi1, "phi1")
    phi2 = check_finite(phi2, "phi2")
    if not is_stationary_poly([phi1, phi2]):
        raise ValueError("the AR(2) process must be stationary")
    K = check_whole(K, "the number of lags K", 1, 500)
    rho = [1.0, div(phi1, sub(1, phi2))]
    for _ in range(2, index(add(K, 1))):
        rho.append(add(mul(phi1, rho[-1]), mul(phi2, rho[-2])))
    return {"acf": rho[1:index(add(K, 1))], "rho1": rho[1]}


def check_ar1_stationary(phi):
    if not lt(abs(phi), 1):
        raise ValueError("|phi| must be less than 1 (stationarity)")


def ar1_properties(phi, sigma2, k, c):
    phi = check_finite(phi, "phi")
    check_ar1_stationary(phi)
    sigma2 = check_positive(sigma2, "the innovation variance")
    k = check_whole(k, "the lag k", 0, 500)
    c = check_finite(c, "the constant")
    variance = div(sigma2, sub(1, mul(phi, phi)))
    mean = div(c, sub(1, phi))
    return {"mean": mean, "variance": variance, "acf_k": phi ** k, "acov_k": mul(variance, phi ** k)}


def ar1_forecast(x, phi, mu, h, sigma2):
    x = check_finite(x, "the last value")
    phi = check_finite(phi, "phi")
    mu = check_finite(mu, "the mean")
    check_ar1_stationary(phi)
    h = check_whole(h, "the horizon h", 1, 100000)
    a = phi ** h
    d = sub(x, mu)
    out = {"forecast": round12(add(mu, mul(a, d)))}
    if sigma2 is None:
        return out
    sigma2 = check_positive(sigma2, "the innovation variance")
    v = div(mul(sigma2, sub(1, phi ** mul(2, h))), sub(1, mul(phi, phi)))
    out["variance"] = round12(v)
    s = math.sqrt(v)
    f = out["forecast"]
    out["lower"] = round12(sub(f, mul(Z_975, s)))
    out["upper"] = round12(add(f, mul(Z_975, s)))
    return out


# ---------------------------------------------------------------- forecasts


def ar_part(phi, values):
    return math.fsum([mul(phi[i], values[sub(-1, i)]) for i in range(len(phi))])


def ar_forecast(x, phi, c, h):
    x = check_finite_list(x, "the series")
    phi = check_finite_list(phi, "the coefficients")
    c = check_finite(c, "the constant")
    h = check_whole(h, "the horizon h", 1, 500)
    p = len(phi)
    if lt(len(x), p):
        raise ValueError("the series needs at least p values")
    hist = list(x)
    out = []
    for _ in range(h):
        xhat = add(c, ar_part(phi, hist))
        hist.append(xhat)
        out.append(xhat)
    return {"forecasts": out, "forecast": out[-1]}


def arima_p10_forecast(x, phi, h):
    x = check_finite_list(x, "the series")
    phi = check_finite_list(phi, "the coefficients")
    h = check_whole(h, "the horizon h", 1, 500)
    p = len(phi)
    n = len(x)
    if lt(n, add(p, 2)):
        raise ValueError("the series needs at least p + 2 values")
    if not is_stationary_poly(phi):
        raise ValueError("the AR part must be stationary (every root outside the unit circle)")
    d = [sub(x[j], x[j - 1]) for j in range(1, n)]
    level = x[-1]
    out = []
    for _ in range(h):
        dhat = ar_part(phi, d)
        d.append(dhat)
        level = add(level, dhat)
        out.append(level)
    return {"forecasts": out, "forecast": out[-1]}


# --------------------------------------------------------------- estimation


def variance_back(v, frame):
    # A variance of the framed series in the series' unit (uncounted); one
    # below the normal range there is refused.
    if frame == (0.0, 0):
        return v
    back = cores.unit_back(v, frame, 2)
    if 0.0 < v and back < sys.float_info.min:
        raise ValueError(too_small("the series"))
    return back


def constant_back(c, phi, frame):
    # The intercept for the series itself: x_t - L = c + sum phi_j (x_{t-j} - L).
    if frame == (0.0, 0):
        return c
    return cores.unit_back(c, frame) + frame[0] * math.fsum([1.0] + [-v for v in phi])


def ar_least_squares(x, p):
    x = check_finite_list(x, "the series")
    p = check_whole(p, "the order p", 1, 10)
    n = len(x)
    if le(sub(n, p), add(p, 2)):
        raise ValueError("too few observations: need n - p > p + 2")
    frame = cores.series_frame(x)
    x = cores.in_frame(x, frame)
    rows = [[1.0] + [x[t - j] for j in range(1, p + 1)] for t in range(p, n)]
    y = x[p:]
    beta, resid, _ = cores.least_squares(rows, y)
    sigma2 = variance_back(div(math.fsum([mul(e, e) for e in resid]), len(resid)), frame)
    const = constant_back(beta[0], beta[1:], frame)
    return in_double_range({"const": const, "phi": beta[1:], "phi1": beta[1], "sigma2": sigma2},
                           too_large("the series"))


def ar_yule_walker(x, p):
    x = check_finite_list(x, "the series")
    check_min_length(x, 4, "the series")
    check_not_constant(x, "the series")
    p = check_whole(p, "the order p", 1, 10)
    n = len(x)
    if le(sub(n, 1), p):
        raise ValueError("the order p must be less than n - 1")
    frame = cores.series_frame(x)
    x = cores.in_frame(x, frame)
    r = cores.sample_acf_list(x, p)
    phi, _, v = cores.durbin_levinson(r, p)
    sigma2 = variance_back(mul(cores.sample_autocov(x, 0, None), v), frame)
    return in_double_range({"phi": phi, "phi1": phi[0], "sigma2": sigma2}, too_large("the series"))


def recursion_of(rho):
    rho = check_finite_list(rho, "the autocorrelations")
    return cores.durbin_levinson(add([1.0], rho), len(rho))


def yule_walker_from_autocorrelations(rho):
    phi, _, v = recursion_of(rho)
    return {"phi": phi, "phi1": phi[0], "variance_ratio": v}


def partial_autocorrelations_from_autocorrelations(rho):
    _, pacf, _ = recursion_of(rho)
    return {"pacf": pacf, "last": pacf[-1]}


KEYS = {
    "ar2_stationarity": ar2_stationarity,
    "ma2_invertibility": ma2_invertibility,
    "ar2_theoretical_acf": ar2_theoretical_acf,
    "ar1_properties": ar1_properties,
    "ar1_forecast": ar1_forecast,
    "ar_forecast": ar_forecast,
    "arima_p10_forecast": arima_p10_forecast,
    "ar_least_squares": ar_least_squares,
    "ar_yule_walker": ar_yule_walker,
    "yule_walker_from_autocorrelations": yule_walker_from_autocorrelations,
    "partial_autocorrelations_from_autocorrelations": partial_autocorrelations_from_autocorrelations,
}

KINDS = {ValueError: "Value", IndexError: "Index", TypeError: "Type"}


case = case_runner(KEYS, KINDS)


# ------------------------------------------------------------------- cases


def worked_cases():
    rows = []
    c = rows.append
    for p1, p2 in [(0.5, 0.3), (1.2, -0.8), (0.6, 0.5), (0.79, 0.3), (0.5, 0.51), (1.74, -0.8),
                   (0.92, 0.5), (0.6, 0.79), (0.5, 0.5), (0, -1), (1, -0.25), (1, 0), (True, 0.5),
                   (0.5, "0.3"), (0.5, -1.7e308), (1e160, 0.5), (-1.7e308, 1e308)]:
        c(case("ar2_stationarity", p1, p2))
    for t1, t2 in [(0.5, 0.3), (-1.5, 0.9), (0.79, 0.3), (0.5, 0.51), (-2.16, 0.9), (0, 1), (-2, 1),
                   (False, 0.2), (0.5, 1e308), (1e200, 1e308), (-1.7e308, -1.7e308), (1e-300, 4.5e307)]:
        c(case("ma2_invertibility", t1, t2))
    for p1, p2, K in [(0.5, 0.3, 5), (0.79, 0.3, 5), (1.0, -0.5, 4), (1.0, -0.5, 5), (1.47, -0.5, 4),
                      (0.5, 0.6, 5), (0.5, 0.3, 1), (0.5, 0.6, 0), (0.5, 0.5, 5), (0.2, 1, 5), (0.2, -1, 5),
                      (0.5, 0.3, 4.0), (0.5, 0.3, 4.5), (0.5, 0.3, 501), (0.5, 0.3, 0), (0, 0.5, 5),
                      (1, 0, 3), (0.3, 0.2, 500)]:
        c(case("ar2_theoretical_acf", p1, p2, K))
    for phi, s2, k, const in [(0.6, 4, 1, 2), (0.6, 4, 1, 3), (0.92, 4, 1, 2), (-0.5, 1, 3, 0.0),
                              (-0.5, 1, 4, 0.0), (-0.79, 1, 3, 0.0), (1.1, 1, 1, 0.0), (0.4, 2, 0, 1.0),
                              (0, 3, 2, 5), (1, 0, 1, 0.0), (-1, 1, 1, 0.0), (0.5, 0, 1, 0.0),
                              (0.5, 1, 3.0, 0.0), (0.5, 1, 2.5, 0.0),
                              (0.5, 1, 501, 0.0), (0.5, 1, -1, 0.0), (0.5, 1, 1, "0")]:
        c(case("ar1_properties", phi, s2, k, const))
    for x, phi, mu, h, s2 in [(58, 0.7, 50, 3, None), (58, 0.7, 50, 4, None), (58, 0.7, 51, 3, None),
                              (58, 1.06, 50, 3, None), (2.5, -0.4, 1, 2, 4), (2.5, -0.4, 2, 2, 4),
                              (2.5, -0.65, 1, 2, 4), (2.5, -0.4, 1, 2, 5), (2.5, -0.4, 1, 3, 4),
                              (58, 1.3, 50, 3, None), (58, 1, 50, 1, None), (58, -1, 50, 1, None),
                              (58, 0.999999, 50, 2, 1), (7, 0, 3, 5, 2), (58, 1.3, 50, 0, None),
                              (58, 1.3, "50", 1, None), (58, 0.9, 50, 100000, 1),
                              (58, 0.9, 50, 100001, None), (58, 0.9, 50, 2.5, None), (58, 0.9, 50, 4.0, None),
                              (58, 0.5, 50, 1, 0), (58, 0.5, 50, 1, -2)]:
        c(case("ar1_forecast", x, phi, mu, h, s2))
    for x, phi, const, h in [([10, 11, 12], [0.5, 0.2], 1, 3), ([10, 11, 12], [0.5, 0.2], 1, 4),
                             ([10, 11, 12], [0.79, 0.2], 1, 3), ([11, 11, 12], [0.5, 0.37], 2, 3),
                             ([4.0, 5.5], [0.8], 0.0, 2), ([4.0, 5.5], [0.8], 0.0, 3),
                             ([5.58, 5.5], [1.20], 0.0, 2), ([3.0], [1.2], 0.0, 5), ([1, 2], [0.5, 0.5], 0.0, 1),
                             ([2], [0.5, 0.5], 0.0, 1), ([1, 2], [0.5], 0.0, 500), ([1, 2], [0.5], 0.0, 501),
                             ([1, 2], [], 1.5, 3), ([1, True], [0.5], 0.0, 1), ([1, 2], [0.5], "1", 1),
                             ([1, 2], [0.5], 0.0, 0)]:
        c(case("ar_forecast", x, phi, const, h))
    for x, phi, h in [([100, 102, 105, 104, 108], [0.4], 3), ([100, 102, 105, 104, 108], [0.4], 4),
                      ([100, 102, 105, 104, 108], [0.65], 3), ([101, 102, 105, 104, 108], [0.4], 3),
                      ([50, 51, 53, 52, 55, 57], [0.5, -0.2], 2), ([50, 51, 53, 52, 55, 57], [0.5, -0.2], 3),
                      ([50, 51, 53, 52, 55, 57], [0.79, -0.2], 2), ([1, 2, 4, 7], [1.2], 1),
                      ([1, 2, 4, 7], [1.0], 1), ([1, 2, 4, 7], [0.999], 2), ([1, 2, 3], [1.5, 0.2], 1),
                      ([1, 2, 3, 5], [1.5, 0.2], 501), ([1, 2, 3, 5], [0.3, 0.2], 2), ([4, 6, 9], [0.0], 3),
                      ([1, 2, 3], [0.5], 1)]:
        c(case("arima_p10_forecast", x, phi, h))
    for x, p in [([4, 6, 5, 8, 7, 9, 8, 10, 9, 12], 1), ([4, 6, 5, 8, 7, 9, 8, 10, 9, 12], 2),
                 ([5, 6, 5, 8, 7, 9, 8, 10, 9, 12], 1),
                 ([3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1], 2),
                 ([3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1], 3),
                 ([1, 2, 3, 2, 1], 3), ([1, 5, 2, 7, 3, 8, 4], 2), ([1, 5, 2, 7, 3, 8], 2),
                 ([1, 2, 3, 4, 5, 6, 7, 8], 2), ([3, 3, 3, 3, 3, 3], 1), ([1, 2, 3], 0), ([1, 2, 3], 11),
                 ([1, 2, 3], 1.5), ([1, 2, "3"], 1), ([1, 2, 4, 3, 5], 1.0)]:
        c(case("ar_least_squares", x, p))
    for x, p in [([4, 6, 5, 8, 7, 9, 8, 10, 9, 12], 2), ([4, 6, 5, 8, 7, 9, 8, 10, 9, 12], 3),
                 ([5, 6, 5, 8, 7, 9, 8, 10, 9, 12], 2), ([1.2, 0.8, 1.5, 1.1, 1.9, 1.4, 2.0, 1.6], 1),
                 ([1.2, 0.8, 1.5, 1.1, 1.9, 1.4, 2.0, 1.6], 2), ([1, 3, 2, 4], 1), ([1, 3, 2, 4], 2),
                 ([1, 3, 2, 4], 3), ([1, 3, 2], 1), ([2, 2, 2, 2], 1), ([1, 3, 2, 4], 0), ([1, 3, 2, 4], 11),
                 ([1, 3, 2, 4], True), ([1, 3, None, 4], 1), ([1e-200, 2e-200, 3e-200, 5e-200], 1),
                 ([1, 3, 2, 4], 2.0)]:
        c(case("ar_yule_walker", x, p))
    for rho in [[0.6, 0.2], [0.8, 0.5, 0.3], [0.9, 0.1], [0.5], [1.0], [-1.0], [0.6, 0.37],
                [0.8, 0.5, 0.51], [0.6, 0.3, 0.1], [0.8, 0.64], [0.6, 0.51, 0.1], [0.5, True], [],
                [0.9 ** k for k in range(1, 13)]]:
        c(case("yule_walker_from_autocorrelations", rho))
        c(case("partial_autocorrelations_from_autocorrelations", rho))
    return rows


def stationary_ar(rng, p):
    # Coefficients from partial autocorrelations inside (-1, 1).
    phi = []
    for _ in range(p):
        kappa = rng.uniform(-0.9, 0.9)
        phi = [phi[j] - kappa * phi[len(phi) - 1 - j] for j in range(len(phi))] + [kappa]
    return phi


def random_series(rng, n):
    style = rng.randrange(3)
    if style == 0:
        return [round(rng.gauss(0, 3), 2) for _ in range(n)]
    if style == 1:
        return [round(100 + 0.7 * t + rng.gauss(0, 2), 3) for t in range(n)]
    return [rng.randint(-9, 9) for _ in range(n)]


def random_cases(rng):
    rows = []
    for _ in range(25):
        a, b = rng.uniform(-2.2, 2.2), rng.uniform(-1.2, 1.2)
        rows.append(case("ar2_stationarity", a, b))
        rows.append(case("ma2_invertibility", a, b))
        rows.append(case("ar2_theoretical_acf", a, b, rng.randint(1, 30)))
        rows.append(case("ar1_properties", rng.uniform(-1.05, 1.05), rng.uniform(0.1, 9), rng.randint(0, 40),
                         rng.uniform(-5, 5)))
        rows.append(case("ar1_forecast", rng.uniform(-100, 100), rng.uniform(-1.05, 1.05), rng.uniform(-50, 50),
                         rng.randint(1, 60), rng.choice([None, rng.uniform(0.1, 10)])))
    for _ in range(25):
        p = rng.randint(1, 5)
        x = random_series(rng, rng.randint(max(1, p - 1), 15))
        phi = [round(rng.uniform(-0.9, 0.9), 3) for _ in range(p)]
        rows.append(case("ar_forecast", x, phi, round(rng.uniform(-3, 3), 2), rng.randint(1, 40)))
        x = random_series(rng, rng.randint(p + 1, 15))
        phi = stationary_ar(rng, p) if rng.random() < 0.8 else phi
        rows.append(case("arima_p10_forecast", x, phi, rng.randint(1, 40)))
    for _ in range(30):
        p = rng.randint(1, 6)
        x = random_series(rng, rng.randint(2 * p + 2, 40))
        rows.append(case("ar_least_squares", x, p))
        rows.append(case("ar_yule_walker", x, p))
    for _ in range(20):
        K = rng.randint(1, 12)
        x = random_series(rng, rng.randint(K + 2, 50))
        rho = cores.sample_acf_list(x, K)[1:] if rng.random() < 0.8 else [rng.uniform(-1, 1) for _ in range(K)]
        rows.append(case("yule_walker_from_autocorrelations", rho[:10]))
        rows.append(case("partial_autocorrelations_from_autocorrelations", rho))
    return rows


# -------------------------------------------------------------- statsmodels


def text(values):
    return ", ".join(repr(float(v)) for v in values)


def outside(key, inputs, expect):
    return {"request": {"key": key, "inputs": inputs},
            "expect": {k: ([float(x) for x in v] if isinstance(v, (list, numpy.ndarray)) else float(v))
                       for k, v in expect.items()}}


def twelve_digits(v):
    return float(format(float(v), ".12g"))


def inverse_root_modulus(roots):
    return max(1 / abs(r) for r in roots)


def statsmodels_cases(rng):
    rows = []
    c = rows.append
    for _ in range(10):
        a, b = rng.uniform(-1.8, 1.8), rng.uniform(-0.95, 0.95)
        if abs(a * a + 4 * b) >= 0.05:  # near a double root numpy's roots lose half the digits
            ar = ArmaProcess([1, -a, -b], [1])
            c(outside("ar2_stationarity", {"phi1": repr(a), "phi2": repr(b)},
                      {"max_modulus": inverse_root_modulus(ar.arroots)}))
        if abs(a * a - 4 * b) >= 0.05:
            ma = ArmaProcess([1], [1, a, b])
            c(outside("ma2_invertibility", {"theta1": repr(a), "theta2": repr(b)},
                      {"max_modulus": inverse_root_modulus(ma.maroots)}))
        a, b = stationary_ar(rng, 2)
        K = rng.randint(1, 20)
        c(outside("ar2_theoretical_acf", {"phi1": repr(a), "phi2": repr(b), "K": str(K)},
                  {"acf": ArmaProcess([1, -a, -b], [1]).acf(K + 1)[1:]}))
    for _ in range(8):
        phi, s2, k = rng.uniform(-0.95, 0.95), rng.uniform(0.5, 5), rng.randint(0, 12)
        acov = ArmaProcess([1, -phi], [1]).acovf(k + 1) * s2
        c(outside("ar1_properties", {"phi": repr(phi), "sigma2": repr(s2), "k": str(k)},
                  {"variance": acov[0], "acf_k": acov[k] / acov[0], "acov_k": acov[k]}))
    # Forecasts with known parameters: the state-space filter conditions on the
    # whole series, which for an AR(p) is the last p values (differences).
    for _ in range(8):
        phi, mu, s2, h = rng.uniform(-0.9, 0.9), rng.uniform(-20, 20), rng.uniform(0.5, 5), rng.randint(1, 8)
        x = [round(mu + rng.gauss(0, 3), 2) for _ in range(6)]
        f = SARIMAX(numpy.array(x), order=(1, 0, 0), trend="c").smooth([mu * (1 - phi), phi, s2]).get_forecast(h)
        # The procedure reports 12 significant digits and centres the interval
        # on the rounded forecast; so are statsmodels' values made here.
        forecast = twelve_digits(f.predicted_mean[-1])
        z = Z_975 * math.sqrt(f.var_pred_mean[-1])
        c(outside("ar1_forecast", {"x": repr(x[-1]), "phi": repr(phi), "mu": repr(mu), "h": str(h), "sigma2": repr(s2)},
                  {"forecast": forecast, "variance": twelve_digits(f.var_pred_mean[-1]),
                   "lower": twelve_digits(forecast - z), "upper": twelve_digits(forecast + z)}))
    for _ in range(8):
        p, h = rng.randint(1, 3), rng.randint(1, 8)
        phi, const = stationary_ar(rng, p), rng.uniform(-3, 3)
        x = [round(rng.gauss(5, 3), 2) for _ in range(p + 6)]
        res = SARIMAX(numpy.array(x), order=(p, 0, 0), trend="c").smooth([const] + phi + [1.0])
        c(outside("ar_forecast", {"x": text(x), "phi": text(phi), "c": repr(const), "h": str(h)},
                  {"forecasts": res.forecast(h)}))
        # The differences as a stationary AR(p); their forecasts summed onto the last value.
        res = SARIMAX(numpy.array(x), order=(p, 1, 0), trend="n", simple_differencing=True).smooth(phi + [1.0])
        c(outside("arima_p10_forecast", {"x": text(x), "phi": text(phi), "h": str(h)},
                  {"forecasts": x[-1] + numpy.cumsum(res.forecast(h))}))
    for _ in range(10):
        p = rng.randint(1, 4)
        x = [round(v, 3) for v in numpy.cumsum([rng.gauss(0, 1) for _ in range(rng.randint(3 * p + 5, 60))])]
        fit = AutoReg(numpy.array(x), lags=p, trend="c").fit()
        c(outside("ar_least_squares", {"x": text(x), "p": str(p)},
                  {"const": fit.params[0], "phi": fit.params[1:], "sigma2": fit.sigma2}))
        coefficients, sigma = yule_walker(numpy.array(x), order=p, method="mle")
        c(outside("ar_yule_walker", {"x": text(x), "p": str(p)}, {"phi": coefficients, "sigma2": sigma ** 2}))
        rho = cores.sample_acf_list(x, p)
        variance_ratio, arcoefs, pacf, _, _ = levinson_durbin(rho, nlags=p, isacov=True)
        c(outside("yule_walker_from_autocorrelations", {"rho": text(rho[1:])},
                  {"phi": arcoefs, "variance_ratio": variance_ratio}))
        c(outside("partial_autocorrelations_from_autocorrelations", {"rho": text(rho[1:])}, {"pacf": pacf[1:]}))
    return rows


def main():
    warnings.simplefilter("ignore")
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(20240917)
    write_rows(OUT_DIR, "cases.jsonl", worked_cases() + random_cases(rng))
    write_rows(OUT_DIR, "statsmodels.jsonl", statsmodels_cases(rng))


if __name__ == "__main__":
    main()
