#!/usr/bin/python3
"""Makes the golden files of time-series/tests/correlation_tests_test.cpp.

The sample autocorrelation, portmanteau, Bartlett, unit-root, KPSS and
cross-correlation procedures transcribed in CPython, operation for operation
in the order the native bodies run them, with the work-budget steps counted
the way the runtime counts them (one step for each +, -, *, / and each < or
<=; none for **, //, abs, negation, equality, subscripts and exact sums).
The shared cores come from tools/golden_cores.py, the checks from
tools/golden_checks.py. Outside checks come from statsmodels and scipy.

Run from the repository root with the system CPython and statsmodels:

    /usr/bin/python3 tools/golden_correlation_tests.py

It writes, under time-series/tests/data/correlation_tests/:

  cases.jsonl        one JSON object a line:
                     {"key": key, "args": [...], "steps": n, "result": repr}
                     or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                     in the encoding of tools/golden_trends.py (a JSON number
                     with a "." or an exponent is a float, any other an int;
                     true/false are bools, strings str, null None); the
                     portmanteau bodies take the Ljung-Box flag as a fourth
                     argument.
  statsmodels.jsonl  one series (or pair of series) a line with the outside
                     library's answer for the same quantity:
                     {"key": key, "args": [...], "expect": {output: value}}
                     acovf, acf (adjusted=False, fft=False), pacf
                     (method="ldb"), acorr_ljungbox (boxpierce=True, the same
                     lags and model_df), adfuller (maxlag=p, autolag=None, the
                     same regression), kpss (nlags=L, the same regression) and
                     ccf (adjusted=False, fft=False; a negative lag as ccf(y, x)
                     at |k|). p-values are left out: the procedures round them
                     to 12 digits, and the tail itself is checked in chi2.jsonl.
  chi2.jsonl         {"q": q, "df": df, "sf": scipy.stats.chi2.sf(q, df)}.

The files are deterministic.
"""

import math
import os
import random
import sys
import warnings

import numpy
import scipy.stats
from statsmodels.stats.diagnostic import acorr_ljungbox
from statsmodels.tsa.stattools import acf, acovf, adfuller, ccf, kpss, pacf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
from golden_cores import add, sub, mul, div, lt, le, index  # noqa: E402
from golden_checks import (case_runner, floats, check_finite_list, check_min_length, check_not_constant,  # noqa: E402
                           check_whole, in_double_range, is_rounding_noise, refuse_overflow, refuse_underflow,
                           round12, too_large, too_small, write_rows)
from golden_trends import time_index  # noqa: E402

OUT_DIR = os.path.join("time-series", "tests", "data", "correlation_tests")
Z_975 = 1.959963984540054

# ------------------------------------------------------------------ checks


def check_same_length(a, b, name_a, name_b):
    if len(a) != len(b):
        raise ValueError(name_a + " and " + name_b + " must have the same length")


def check_series_and_lag(x, k, kmin):
    x = check_finite_list(x, "the series")
    check_min_length(x, 3, "the series")
    check_not_constant(x, "the series")
    k = check_whole(k, "the lag k", kmin, sub(len(x), 1))
    return x, k


def regression_choice(regression, allowed, refusal):
    if not regression:
        regression = "c"
    if regression not in allowed:
        raise ValueError(refusal)
    return regression


# ------------------------------------------------ sample autocorrelations


def sample_autocovariance(x, k):
    x = check_finite_list(x, "the series")
    check_min_length(x, 2, "the series")
    k = check_whole(k, "the lag k", 0, sub(len(x), 1))
    x, frame = cores.framed_series(x)
    m = cores.series_mean(x)
    acov = cores.autocov_in_unit(cores.sample_autocov(x, k, m), frame)
    gamma0 = cores.autocov_in_unit(cores.sample_autocov(x, 0, m), frame)
    return in_double_range({"acov": acov, "gamma0": gamma0}, too_large("the series"))


def sample_autocorrelation(x, k):
    x, k = check_series_and_lag(x, k, 1)
    r = cores.sample_acf_list(x, k)
    return {"acf": r[k], "acf_list": r[1:]}


def sample_partial_autocorrelation(x, k):
    x = check_finite_list(x, "the series")
    check_min_length(x, 4, "the series")
    check_not_constant(x, "the series")
    k = check_whole(k, "the lag k", 1, None)
    n = len(x)
    if le(n // 2, k):
        raise ValueError("the lag k must be less than n/2")
    r = cores.sample_acf_list(x, k)
    _, pacf_list, _ = cores.durbin_levinson(r, k)
    return {"pacf": pacf_list[-1], "pacf_list": pacf_list}


# ------------------------------------------------------------ portmanteau


def gamma_q(a, x):
    if le(x, 0):
        return 1.0
    lp = sub(sub(mul(a, math.log(x)), x), math.lgamma(a))
    if lt(x, add(a, 1.0)):
        ap = a
        s = div(1.0, a)
        d = s
        for _ in range(100000):
            ap = add(ap, 1.0)
            d = mul(d, div(x, ap))
            s = add(s, d)
            if lt(abs(d), mul(abs(s), 1e-17)):
                break
        return sub(1.0, mul(s, math.exp(lp)))
    tiny = 1e-300
    b = sub(add(x, 1.0), a)
    c = div(1.0, tiny)
    d = div(1.0, b)
    f = d
    for i in range(1, 100000):
        an = mul(-i, sub(i, a))
        b = add(b, 2.0)
        d = add(mul(an, d), b)
        if lt(abs(d), tiny):
            d = tiny
        c = add(b, div(an, c))
        if lt(abs(c), tiny):
            c = tiny
        d = div(1.0, d)
        delta = mul(d, c)
        f = mul(f, delta)
        if lt(abs(sub(delta, 1.0)), 4e-16):
            break
    return mul(math.exp(lp), f)


def chi2_sf(q, df):
    return gamma_q(div(df, 2.0), div(q, 2.0))


def portmanteau_core(x, h, ljung, model_df):
    x = check_finite_list(x, "the series")
    check_min_length(x, 3, "the series")
    check_not_constant(x, "the series")
    h = check_whole(h, "the number of lags h", 1, sub(len(x), 1))
    model_df = check_whole(model_df, "the fitted-model degrees of freedom", 0, None)
    if le(h, model_df):
        raise ValueError("the number of lags h must exceed the fitted-model degrees of freedom")
    n = len(x)
    r = cores.sample_acf_list(x, h)
    if ljung:
        c = mul(n, add(n, 2))
        S = math.fsum([div(r[k] ** 2, sub(n, k)) for k in range(1, index(add(h, 1)))])
        q = mul(c, S)
    else:
        S = math.fsum([r[k] ** 2 for k in range(1, index(add(h, 1)))])
        q = mul(n, S)
    df = sub(h, model_df)
    p_value = round12(chi2_sf(q, df))
    return {"q": q, "p_value": p_value, "df": df}


def portmanteau_test(x, h, model_df, ljung):
    return portmanteau_core(x, h, ljung, model_df)


def bartlett_standard_error(x, k):
    x, k = check_series_and_lag(x, k, 1)
    r = cores.sample_acf_list(x, k)
    S = math.fsum([mul(v, v) for v in r[1:k]])
    V = div(add(1, mul(2, S)), len(x))
    se = math.sqrt(V)
    half = mul(Z_975, se)
    return {"se": se, "half_width_95": half, "acf": r[k]}


# -------------------------------------------------------------- unit root


def adf_core(x, p, regression):
    x = check_finite_list(x, "the series")
    p = check_whole(p, "the number of lagged differences", 0, 12)
    regression = regression_choice(regression, ("n", "c", "ct"), "the regression must be n, c or ct")
    check_not_constant(x, "the series")
    k = {"n": 0, "c": 1, "ct": 2}[regression]
    n = len(x)
    if lt(sub(sub(n // 2, k), 1), p):
        raise ValueError("too many lags for the series length (p <= n/2 - deterministic terms - 1)")
    x = cores.in_frame(x, (0.0, cores.unit_exponent(x)) if k == 0 else cores.series_frame(x))
    dx = [sub(x[t], x[sub(t, 1)]) for t in range(1, n)]
    X, y = [], []
    for i, t in enumerate(range(index(p), len(dx))):
        row = [x[t]]
        for j in range(1, index(add(p, 1))):
            row.append(dx[sub(t, j)])
        if le(1, k):
            row.append(1.0)
        if k == 2:
            row.append(float(add(i, 1)))
        X.append(row)
        y.append(dx[t])
    if le(len(X), len(X[0])):
        raise ValueError("the series is too short for this regression")
    beta, resid, diag = refuse_overflow(lambda: cores.least_squares(X, y), too_large("the series"))
    if is_rounding_noise(resid, x):
        raise ValueError("the regression fits the series exactly, so it leaves no residual variance to test")
    m = len(y)
    ssr = math.fsum([mul(e, e) for e in resid])
    s2 = div(ssr, sub(m, len(X[0])))
    se = math.sqrt(mul(s2, diag[0]))
    tau = refuse_underflow(lambda: div(beta[0], se), too_small("the series"))
    return in_double_range({"tau": tau, "gamma": beta[0], "se": se, "nobs": m}, too_large("the series"))


def dickey_fuller_test(x, regression):
    return adf_core(x, 0, regression)


def augmented_dickey_fuller_test(x, p, regression):
    return adf_core(x, p, regression)


def kpss_test(x, nlags, regression):
    x = check_finite_list(x, "the series")
    check_min_length(x, 4, "the series")
    check_not_constant(x, "the series")
    L = check_whole(nlags, "the number of lags", 0, None)
    regression = regression_choice(regression, ("c", "ct"), "the KPSS regression must be c (level) or ct (trend)")
    n = len(x)
    if le(n, L):
        raise ValueError("the number of lags must be less than n")
    frame = cores.series_frame(x)
    x = cores.in_frame(x, frame)
    if regression == "c":
        mean = cores.series_mean(x)
        e = [sub(v, mean) for v in x]
    else:
        X = [[1.0, t] for t in time_index(n)]
        e = refuse_overflow(lambda: cores.least_squares(X, x), too_large("the series"))[1]
    S, eta = 0.0, 0.0
    for v in e:
        S = add(S, v)
        eta = add(eta, mul(S, S))
    eta = div(eta, mul(n, n))
    s = math.fsum([mul(v, v) for v in e])
    for j in range(1, index(add(L, 1))):
        w = sub(1.0, div(j, add(L, 1.0)))
        c = math.fsum([mul(e[t], e[sub(t, j)]) for t in range(j, n)])
        s = add(s, mul(mul(2, w), c))
    lrv = div(s, n)
    if le(lrv, 0):
        raise ValueError("the long-run variance estimate is not positive")
    if is_rounding_noise(e, x):
        if regression == "ct":
            raise ValueError("the series is an exact straight line, so the regression leaves no residual variance to test")
        raise ValueError("the series is constant up to rounding, so the regression leaves no residual variance to test")
    kpss = div(eta, lrv)
    variance = cores.unit_back(lrv, frame, 2)
    if variance < sys.float_info.min:
        raise ValueError(too_small("the series"))
    return in_double_range({"kpss": kpss, "long_run_variance": variance}, too_large("the series"))


# ------------------------------------------------------- cross-correlation


def check_xy(x, y):
    x = check_finite_list(x, "x")
    y = check_finite_list(y, "y")
    check_same_length(x, y, "x", "y")
    check_min_length(x, 3, "x")
    check_not_constant(x, "x")
    check_not_constant(y, "y")
    return x, y


def cross_corr(x, y, k):
    n = len(x)
    mx = cores.series_mean(x)
    my = cores.series_mean(y)
    sx = math.sqrt(div(math.fsum([sub(v, mx) ** 2 for v in x]), n))
    sy = math.sqrt(div(math.fsum([sub(v, my) ** 2 for v in y]), n))
    if le(0, k):
        products = [mul(sub(x[add(t, k)], mx), sub(y[t], my)) for t in range(index(sub(n, k)))]
    else:
        products = [mul(sub(x[t], mx), sub(y[sub(t, k)], my)) for t in range(index(add(n, k)))]
    c = div(math.fsum(products), n)
    return div(c, mul(sx, sy))


def in_own_frame(x):
    level, e = cores.series_frame(x)
    return [math.ldexp(v - level, -e) for v in x]


def correlations(x, y, lags):
    """r at each lag, from each series in its own frame (uncounted): each
    series' level and unit cancel in r."""
    xs = in_own_frame(x)
    ys = in_own_frame(y)
    return [cross_corr(xs, ys, k) for k in lags]


def cross_correlation_at_lag(x, y, k):
    x, y = check_xy(x, y)
    k = check_whole(k, "the lag k", 0, sub(len(x), 1))
    return {"ccf": correlations(x, y, [k])[0]}


def lag_tie_key(v):
    return (abs(v), -v)


def cross_correlation_best_lag(x, y, K):
    x, y = check_xy(x, y)
    K = check_whole(K, "the largest lag K", 0, sub(len(x), 1))
    lags = sorted(range(-K, index(add(K, 1))), key=lag_tie_key)
    rs = correlations(x, y, lags)
    best = None
    for k, r in zip(lags, rs):
        if best is None or lt(abs(best[1]), abs(r)):
            best = (k, r)
    return {"lag": best[0], "ccf": best[1]}


BODIES = {
    "sample_autocovariance": sample_autocovariance,
    "sample_autocorrelation": sample_autocorrelation,
    "sample_partial_autocorrelation": sample_partial_autocorrelation,
    "box_pierce_test": portmanteau_test,
    "ljung_box_test": portmanteau_test,
    "bartlett_standard_error": bartlett_standard_error,
    "dickey_fuller_test": dickey_fuller_test,
    "augmented_dickey_fuller_test": augmented_dickey_fuller_test,
    "kpss_test": kpss_test,
    "cross_correlation_at_lag": cross_correlation_at_lag,
    "cross_correlation_best_lag": cross_correlation_best_lag,
}

KINDS = {ValueError: "Value", ZeroDivisionError: "ZeroDivision", OverflowError: "Overflow"}


case = case_runner(BODIES, KINDS)


# ------------------------------------------------------------------- cases

X12 = floats([4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13])
R15 = [0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6]
X10 = floats([4, 6, 5, 8, 7, 9, 8, 10, 9, 12])
Y9 = floats([12, 15, 11, 18, 14, 19, 13, 20, 16])
DF10 = [10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9]
DF12 = DF10 + [12.5, 13.4]
CT12 = [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9, 4.3, 4.1]
CT14 = CT12 + [4.8, 4.0]
N10 = [1.2, -0.5, 0.8, -1.1, 0.3, 0.9, -0.7, 0.4, -0.2, 0.6]
K8 = DF10[:8]
K10 = CT12[:10]


def worked_cases():
    rows = []
    c = lambda key, *args: rows.append(case(key, *args))  # noqa: E731
    # Sample autocorrelations.
    c("sample_autocovariance", floats([4, 6, 5, 8, 7, 9, 8, 10]), 2)
    c("sample_autocovariance", [1.5, 2.5, 2.0, 3.5, 3.0], 1)
    c("sample_autocovariance", floats([5, 5, 5, 5]), 1)
    c("sample_autocovariance", floats([1, 2, 3]), 7)
    c("sample_autocovariance", floats([1, 2, 3]), 0)
    c("sample_autocovariance", floats([1, 2, 3]), 2)
    c("sample_autocovariance", [1.0], 0)
    c("sample_autocovariance", floats([1, 2, 3]), -1)
    c("sample_autocovariance", floats([1, 2, 3]), 1.5)
    c("sample_autocorrelation", floats([4, 6, 5, 8, 7, 9, 8, 10]), 1)
    c("sample_autocorrelation", Y9, 3)
    c("sample_autocorrelation", floats([1, 2, 3]), 9)
    c("sample_autocorrelation", floats([5, 5, 5, 5]), 1)
    c("sample_autocorrelation", [1.0, 1.0 + 1e-170, 1.0], 1)
    c("sample_autocorrelation", [1e-170, 0.0, -1e-170], 1)
    c("sample_partial_autocorrelation", X10, 2)
    c("sample_partial_autocorrelation", [3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1], 3)
    c("sample_partial_autocorrelation", Y9, 3)
    c("sample_partial_autocorrelation", Y9, 4)
    c("sample_partial_autocorrelation", floats([1, 2, 4, 3, 5]), 3)
    c("sample_partial_autocorrelation", floats([1, 2, 4, 3, 5]), 2)
    c("sample_partial_autocorrelation", floats([1, 2, 4, 3, 5]), 1)
    c("sample_partial_autocorrelation", floats([3, 3, 3]), 1)
    # Portmanteau tests.
    for ljung in (False, True):
        key = "ljung_box_test" if ljung else "box_pierce_test"
        c(key, X12, 3, 0, ljung)
        c(key, R15, 5, 0, ljung)
        c(key, R15, 6, 2, ljung)
        c(key, X12, 6, 0, ljung)
        c(key, [1.5, 2.5, 2.0, 3.5, 3.0], 1, 0, ljung)
        c(key, R15, 6, 5, ljung)
        c(key, R15, 6, 6, ljung)
        c(key, floats([1, 3, 2, 4, 3]), 4, 0, ljung)
        c(key, floats([1, 3, 2, 4, 3]), 5, 0, ljung)
        c(key, floats([1, 3, 2, 4, 3]), 0, 0, ljung)
        c(key, floats([1, 3, 2, 4, 3]), 2, -1, ljung)
        c(key, floats([1, 3, 2, 4, 3]), 2, 0.5, ljung)
        c(key, floats([1, 3]), 1, 0, ljung)
        c(key, floats([2, 2, 2]), 1, 0, ljung)
        c(key, floats(range(1, 61)), 59, 0, ljung)
    c("ljung_box_test", floats(range(1, 11)), 9, 0, True)
    # Bartlett.
    c("bartlett_standard_error", X10, 3)
    c("bartlett_standard_error", Y9, 1)
    c("bartlett_standard_error", X10, 1)
    c("bartlett_standard_error", X10, 9)
    c("bartlett_standard_error", X10, 10)
    c("bartlett_standard_error", floats([7, 7, 7]), 1)
    # Unit roots.
    c("dickey_fuller_test", DF10, "c")
    c("dickey_fuller_test", CT12, "ct")
    c("dickey_fuller_test", N10, "n")
    c("dickey_fuller_test", floats([3] * 8), "c")
    c("dickey_fuller_test", DF10, "")
    c("dickey_fuller_test", DF10, "ctt")
    c("dickey_fuller_test", floats(range(1, 9)), "n")
    c("dickey_fuller_test", floats(range(1, 9)), "ct")
    c("dickey_fuller_test", floats(range(1, 9)), "c")
    c("dickey_fuller_test", floats([2 ** t for t in range(1, 9)]), "n")
    c("dickey_fuller_test", [1.0, 2.0, 1e160, 3.0, 1.0, 2.0, 5.0, 4.0], "n")
    c("augmented_dickey_fuller_test", DF12, 2, "c")
    c("augmented_dickey_fuller_test", DF12, 0, "c")
    c("augmented_dickey_fuller_test", DF12, 3, "c")
    c("augmented_dickey_fuller_test", CT14, 1, "ct")
    c("augmented_dickey_fuller_test", floats([1, 3, 2, 4, 3, 5, 4, 6]), 6, "c")
    c("augmented_dickey_fuller_test", floats([1, 3, 2, 4, 3, 5, 4, 6]), 3, "n")
    c("augmented_dickey_fuller_test", floats([1, 3, 2, 4, 3, 5, 4, 6]), 2, "c")
    c("augmented_dickey_fuller_test", floats([1, 3, 2, 4, 3, 5, 4, 6]), 3, "c")
    c("augmented_dickey_fuller_test", floats([1, 3, 2, 4, 3, 5, 4, 6, 5]), 1, "ct")
    c("augmented_dickey_fuller_test", DF12, 13, "c")
    c("augmented_dickey_fuller_test", DF12, -1, "c")
    c("augmented_dickey_fuller_test", DF12, 1.5, "c")
    c("augmented_dickey_fuller_test", DF12, 2.0, "n")
    # KPSS.
    c("kpss_test", K8, 2, "c")
    c("kpss_test", K8, 0, "c")
    c("kpss_test", K8, 2, "ct")
    c("kpss_test", K8, 7, "c")
    c("kpss_test", K8, 7, "ct")
    c("kpss_test", K8, 8, "c")
    c("kpss_test", K10, 1, "ct")
    c("kpss_test", K10, 1, "c")
    c("kpss_test", floats([1, 3, 2, 4]), 1, "c")
    c("kpss_test", floats(range(1, 9)), 2, "ct")
    c("kpss_test", floats(range(1, 9)), 2, "c")
    c("kpss_test", floats([3, 1, 2]), 1, "c")
    c("kpss_test", K8, 2, "n")
    c("kpss_test", K8, 2, "")
    c("kpss_test", K8, -1, "c")
    c("kpss_test", floats([4, 4, 4, 4]), 1, "c")
    # Cross-correlation.
    c("cross_correlation_at_lag", floats([1, 3, 2, 5, 4, 6]), floats([2, 1, 4, 3, 6, 5]), 1)
    c("cross_correlation_at_lag", floats([10, 12, 11, 15, 14, 18, 17]), floats([8, 11, 10, 12, 16, 15, 19]), 2)
    c("cross_correlation_at_lag", floats([1, 3, 2]), floats([2, 1, 4, 3]), 1)
    c("cross_correlation_at_lag", floats([1, 3, 2, 5, 4, 6]), floats([2, 1, 4, 3, 6, 5]), 5)
    c("cross_correlation_at_lag", floats([1, 3, 2, 5, 4, 6]), floats([2, 1, 4, 3, 6, 5]), 6)
    c("cross_correlation_at_lag", floats([1, 3, 2]), floats([5, 5, 5]), 1)
    c("cross_correlation_at_lag", floats([1, 3]), floats([2, 1]), 1)
    c("cross_correlation_at_lag", [0.0, 1e-170, 2e-170], [1.0, 0.0, 1.0], 0)
    c("cross_correlation_at_lag", [0.0, 1e155, -1e155], [1.0, 0.0, 1.0], 0)
    c("cross_correlation_at_lag", [1.7e308, -1.7e308, 1.7e308, 1.0], floats([1, 2, 3, 5]), 1)
    c("cross_correlation_best_lag", floats([1, 3, 2, 5, 4, 6, 5, 8]), floats([3, 2, 5, 4, 6, 5, 8, 7]), 3)
    c("cross_correlation_best_lag", floats([10, 12, 11, 15, 14, 18, 17, 20]),
      floats([12, 11, 15, 14, 18, 17, 20, 19]), 2)
    c("cross_correlation_best_lag", floats([1, 0, 0, 1, 0]), floats([0, 0, 1, 2, 2]), 1)
    c("cross_correlation_best_lag", floats([1, 0, 0, 1, 0]), floats([0, 0, 1, 2, 2]), 0)
    c("cross_correlation_best_lag", [0.0, -3.7, -40.0, 2.1], [0.0, -3.7, -40.0, 2.1], 3)
    c("cross_correlation_best_lag", floats([1, 2, 3]), floats([1, 2, 3]), 3)
    c("cross_correlation_best_lag", [1.7e308, -1.7e308, 1.7e308], [1e-308, 1e-308, -1e-308], 1)
    return rows


def random_series(rng, n):
    style = rng.choice(["ints", "noise", "walk", "trend"])
    if style == "ints":
        return [float(rng.randint(0, 9)) for _ in range(n)]
    if style == "noise":
        return [rng.gauss(0, 1) for _ in range(n)]
    if style == "walk":
        level, out = rng.uniform(-100, 100), []
        for _ in range(n):
            level += rng.gauss(0, 2)
            out.append(level)
        return out
    return [rng.uniform(0.2, 2) * t + rng.gauss(0, 3) for t in range(n)]


def random_cases(rng):
    rows = []
    for _ in range(40):
        n = rng.randint(4, 40)
        x = random_series(rng, n)
        y = random_series(rng, n)
        k = rng.randint(0, n - 1)
        rows.append(case("sample_autocovariance", x, k))
        rows.append(case("sample_autocorrelation", x, max(k, 1)))
        rows.append(case("sample_partial_autocorrelation", x, rng.randint(1, max(1, n // 2 - 1))))
        h = rng.randint(1, n - 1)
        model_df = rng.randint(0, h - 1)
        rows.append(case("box_pierce_test", x, h, model_df, False))
        rows.append(case("ljung_box_test", x, h, model_df, True))
        rows.append(case("bartlett_standard_error", x, max(k, 1)))
        regression = rng.choice(["n", "c", "ct"])
        rows.append(case("dickey_fuller_test", x, regression))
        rows.append(case("augmented_dickey_fuller_test", x, rng.randint(0, max(0, n // 2 - 2)), regression))
        rows.append(case("kpss_test", x, rng.randint(0, n - 1), rng.choice(["c", "ct"])))
        rows.append(case("cross_correlation_at_lag", x, y, k))
        rows.append(case("cross_correlation_best_lag", x, y, rng.randint(0, n - 1)))
    return rows


# ------------------------------------------------------ outside libraries

def statsmodels_cases(rng):
    rows = []
    for _ in range(30):
        n = rng.randint(10, 60)
        x = random_series(rng, n)
        y = random_series(rng, n)
        a = numpy.array(x)
        k = rng.randint(1, n // 2 - 1)
        rows.append({"key": "sample_autocovariance", "args": [x, k],
                     "expect": {"acov": float(acovf(a, adjusted=False, demean=True, fft=False)[k]),
                                "gamma0": float(acovf(a, adjusted=False, demean=True, fft=False)[0])}})
        r = acf(a, adjusted=False, nlags=k, fft=False)
        rows.append({"key": "sample_autocorrelation", "args": [x, k],
                     "expect": {"acf": float(r[k]), "acf_list": [float(v) for v in r[1:]]}})
        phi = pacf(a, nlags=k, method="ldb")
        rows.append({"key": "sample_partial_autocorrelation", "args": [x, k],
                     "expect": {"pacf": float(phi[k]), "pacf_list": [float(v) for v in phi[1:]]}})
        h = rng.randint(1, n - 1)
        model_df = rng.randint(0, h - 1)
        table = acorr_ljungbox(a, lags=[h], boxpierce=True, model_df=model_df, return_df=True)
        rows.append({"key": "box_pierce_test", "args": [x, h, model_df, False],
                     "expect": {"q": float(table["bp_stat"].iloc[0])}})
        rows.append({"key": "ljung_box_test", "args": [x, h, model_df, True],
                     "expect": {"q": float(table["lb_stat"].iloc[0])}})
        regression = rng.choice(["n", "c", "ct"])
        terms = {"n": 0, "c": 1, "ct": 2}[regression]
        p = rng.randint(0, min(12, max(0, n // 2 - terms - 1)))
        adf = adfuller(a, maxlag=p, regression=regression, autolag=None)
        rows.append({"key": "augmented_dickey_fuller_test", "args": [x, p, regression],
                     "expect": {"tau": float(adf[0]), "nobs": int(adf[3])}})
        L = rng.randint(0, n - 1)
        level = rng.choice(["c", "ct"])
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            statistic = kpss(a, regression=level, nlags=L)[0]
        rows.append({"key": "kpss_test", "args": [x, L, level], "expect": {"kpss": float(statistic)}})
        lag = rng.randint(-(n - 1), n - 1)
        if lag >= 0:
            r_xy = ccf(a, numpy.array(y), adjusted=False, fft=False)[lag]
            rows.append({"key": "cross_correlation_at_lag", "args": [x, y, lag], "expect": {"ccf": float(r_xy)}})
        else:
            # r(-k) pairs x(t) with y(t + k): ccf with the series swapped.
            r_yx = ccf(numpy.array(y), a, adjusted=False, fft=False)[-lag]
            rows.append({"key": "cross_correlation_at_lag", "args": [y, x, -lag], "expect": {"ccf": float(r_yx)}})
    return rows


def chi2_cases(rng):
    rows = []
    for df in (1, 2, 3, 4, 5, 7, 10, 25, 60, 150):
        for q in (0.0, 1e-6, 0.3, 1.0, df / 2.0, float(df), df + 2.0, 2.0 * df + 5.0, 5.0 * df + 30.0,
                  rng.uniform(0, 3 * df + 10)):
            rows.append({"q": q, "df": df, "sf": float(scipy.stats.chi2.sf(q, df))})
    return rows


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(10112)
    write_rows(OUT_DIR, "cases.jsonl", worked_cases() + random_cases(rng))
    write_rows(OUT_DIR, "statsmodels.jsonl", statsmodels_cases(rng))
    write_rows(OUT_DIR, "chi2.jsonl", chi2_cases(rng))


if __name__ == "__main__":
    main()
