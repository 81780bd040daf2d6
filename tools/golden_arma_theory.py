#!/usr/bin/python3
"""Makes the golden files of time-series/tests/arma_theory_test.cpp.

The ARMA-theory procedures and their shared helpers (lag-polynomial root
test, coefficient checks, psi weights, theoretical autocovariances)
transcribed in CPython, operation for operation in the order the native
bodies run them, with the work-budget steps counted the way the runtime
counts them (one step for each +, -, *, / and each < or <=; none for **, abs,
negation, equality, subscripts and exact sums). The shared cores
(durbin_levinson, solve_linear) and the budget helpers come from
tools/golden_cores.py, the argument checks from tools/golden_checks.py.
Outside checks come from statsmodels.

Run from the repository root with the system CPython and statsmodels:

    /usr/bin/python3 tools/golden_arma_theory.py

It writes, under time-series/tests/data/arma_theory/:

  cases.jsonl        one JSON object a line:
                     {"key": key, "args": [...], "steps": n, "result": repr}
                     or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                     key is a procedure key or one of the helpers
                     is_stationary_poly, check_arma, psi_recursion and
                     arma_autocov; args are the arguments by position (a JSON
                     number with a "." or an exponent is a float, any other an
                     int; arrays are lists, null None, true/false bools);
                     result is CPython's repr of the answer; kind is Value,
                     ZeroDivision or Overflow (the message kept for Value only).
  statsmodels.jsonl  one model a line with statsmodels' answers, its MA
                     polynomial written with plus signs as here (ma = [1,
                     theta_1, ..]) and its AR polynomial as [1, -phi_1, ..]:
                     {"phi": [...], "theta": [...], "sigma2": s, "K": K,
                      "acf": rho_1..rho_K (arma_acf), "pacf": phi_11..phi_KK
                      (arma_pacf), "psi": psi_1..psi_K (arma2ma), "pi":
                      pi_1..pi_K (the negated arma2ar), "gamma": gamma_0,
                      gamma_1 (arma_acovf with sigma2)}.

The files are deterministic.
"""

import math
import os
import random
import sys

import numpy
from statsmodels.tsa.arima_process import arma2ar, arma2ma, arma_acf, arma_acovf, arma_pacf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
from golden_cores import add, sub, mul, div, lt, le, index  # noqa: E402
from golden_checks import (case_runner, check_finite, check_finite_list, check_positive,  # noqa: E402
                           check_whole, round12, write_rows)

OUT_DIR = os.path.join("time-series", "tests", "data", "arma_theory")


# ----------------------------------------------------------------- helpers


def is_stationary_poly(c):
    a = list(c)
    kappas = []
    for k in range(len(a), 0, -1):
        kappa = a[k - 1]
        kappas.append(kappa)
        if le(1, abs(kappa)):
            break
        a = [div(add(a[j], mul(kappa, a[k - 2 - j])), sub(1, mul(kappa, kappa))) for j in range(k - 1)]
    return all(lt(abs(kappa), 1) for kappa in kappas)


def check_arma(phi, theta, require_invertible):
    phi = check_finite_list(phi, "the AR coefficients")
    theta = check_finite_list(theta, "the MA coefficients")
    if not is_stationary_poly(phi):
        raise ValueError("the AR part must be stationary (every root outside the unit circle)")
    if require_invertible and not is_stationary_poly([-t for t in theta]):
        raise ValueError("the MA part must be invertible (every root outside the unit circle)")
    while phi and phi[-1] == 0:
        phi.pop()
    while theta and theta[-1] == 0:
        theta.pop()
    return (phi, theta)


def lagged_sum(coefficients, past, at):
    return math.fsum([mul(coefficients[i - 1], past[at - i]) for i in range(1, min(at, len(coefficients)) + 1)])


def psi_recursion(phi, theta, n):
    psi = [1.0]
    q = len(theta)
    for j in range(1, index(add(n, 1))):
        v = theta[j - 1] if le(j, q) else 0.0
        psi.append(add(v, lagged_sum(phi, psi, j)))
    return psi


def arma_autocov(phi, theta, sigma2, K):
    p, q = len(phi), len(theta)
    th = [1.0] + theta
    psi = psi_recursion(phi, theta, q)
    c = []
    for k in range(max(p, q) + K + 2):
        c.append(mul(sigma2, math.fsum([mul(th[j], psi[j - k]) for j in range(k, q + 1)])))
    if p > 0:
        A = []
        for k in range(p + 1):
            row = [0.0] * (p + 1)
            row[k] = add(row[k], 1.0)
            for i in range(1, p + 1):
                row[abs(k - i)] = sub(row[abs(k - i)], phi[i - 1])
            A.append(row)
        g = cores.solve_linear(A, c[:p + 1])
    else:
        g = [c[0]]
    for k in range(len(g), K + 1):
        g.append(add(lagged_sum(phi, g, k), c[k]))
    return g[:K + 1]


# ------------------------------------------------------------------ bodies


def check_lags(K):
    return check_whole(K, "the number of lags K", 1, 200)


def acf_outputs(phi, theta, K):
    gamma = arma_autocov(phi, theta, 1.0, K)
    acf = [div(g, gamma[0]) for g in gamma[1:]]
    return {"acf": acf, "rho1": acf[0]}


def arma_variance(phi, theta, sigma2):
    phi, theta = check_arma(phi, theta, False)
    sigma2 = check_positive(sigma2, "the innovation variance")
    g = arma_autocov(phi, theta, sigma2, 1)
    return {"gamma0": g[0], "gamma1": g[1]}


def arma_theoretical_acf(phi, theta, K):
    phi, theta = check_arma(phi, theta, False)
    K = check_lags(K)
    return acf_outputs(phi, theta, K)


def ma_theoretical_acf(theta, K):
    _, trimmed = check_arma([], theta, False)
    q = len(theta)
    K = add(q, 1) if K is None else check_lags(K)
    return acf_outputs([], trimmed, K)


def arma_theoretical_pacf(phi, theta, K):
    phi, theta = check_arma(phi, theta, False)
    K = check_lags(K)
    gamma = arma_autocov(phi, theta, 1.0, K)
    r = [div(g, gamma[0]) for g in gamma]
    _, pacf, _ = cores.durbin_levinson(r, K)
    return {"pacf": pacf, "pacf1": pacf[0]}


def arma11_theoretical_acf(phi, theta, K):
    phi, theta = check_finite(phi, "phi"), check_finite(theta, "theta")
    if not lt(abs(phi), 1):
        raise ValueError("|phi| must be less than 1 (stationarity)")
    K = check_whole(K, "the number of lags K", 1, 200)
    num = mul(add(1, mul(phi, theta)), add(phi, theta))
    den = add(add(1, mul(mul(2, phi), theta)), mul(theta, theta))
    rho1 = div(num, den)
    acf = [rho1]
    for _ in range(index(sub(K, 1))):
        acf.append(mul(phi, acf[-1]))
    return {"acf": acf, "rho1": rho1}


def ma1_theoretical_pacf(theta, K):
    theta = check_finite(theta, "theta")
    if abs(theta) == 1:
        raise ValueError("|theta| = 1 is not allowed (the partial autocorrelations do not decay)")
    K = check_whole(K, "the number of lags K", 1, 500)
    pacf = []
    for k in range(1, K + 1):
        a = -((-theta) ** k)
        b = sub(1, mul(theta, theta))
        e = mul(2, add(k, 1))
        try:
            d = sub(1, theta ** e)
        except OverflowError:
            raise ValueError("the powers of theta leave the float range at this number of lags (1/theta has "
                             "the same partial autocorrelations)")
        pacf.append(round12(div(mul(a, b), d)))
    return {"pacf": pacf, "pacf1": pacf[0]}


def check_weight_count(K):
    return check_whole(K, "the number of weights K", 1, 500)


def psi_weights(phi, theta, K):
    phi, theta = check_arma(phi, theta, False)
    K = check_weight_count(K)
    psi = psi_recursion(phi, theta, K)[1:]
    return {"psi": psi, "psi1": psi[0]}


def pi_weights(phi, theta, K):
    phi, theta = check_arma(phi, theta, True)
    K = check_weight_count(K)
    p = len(phi)
    c = [1.0]
    for j in range(1, K + 1):
        a = -phi[j - 1] if le(j, p) else 0.0
        c.append(sub(a, lagged_sum(theta, c, j)))
    pi = [-cj for cj in c[1:]]
    return {"pi": pi, "pi1": pi[0]}


def forecast_error_variance(phi, theta, sigma2, h):
    phi, theta = check_arma(phi, theta, False)
    sigma2 = check_positive(sigma2, "the innovation variance")
    h = check_whole(h, "the horizon h", 1, 1000)
    psi = psi_recursion(phi, theta, sub(h, 1))
    variance = mul(sigma2, math.fsum([mul(w, w) for w in psi]))
    return {"variance": variance, "sd": math.sqrt(variance)}


BODIES = {
    "is_stationary_poly": is_stationary_poly,
    "check_arma": check_arma,
    "psi_recursion": psi_recursion,
    "arma_autocov": arma_autocov,
    "arma_variance": arma_variance,
    "arma_theoretical_acf": arma_theoretical_acf,
    "ma_theoretical_acf": ma_theoretical_acf,
    "arma_theoretical_pacf": arma_theoretical_pacf,
    "arma11_theoretical_acf": arma11_theoretical_acf,
    "ma1_theoretical_pacf": ma1_theoretical_pacf,
    "psi_weights": psi_weights,
    "pi_weights": pi_weights,
    "forecast_error_variance": forecast_error_variance,
}

KINDS = {ValueError: "Value", ZeroDivisionError: "ZeroDivision", OverflowError: "Overflow"}


case = case_runner(BODIES, KINDS)


# ------------------------------------------------------------------- cases


def worked_cases():
    rows = []
    c = lambda key, *args: rows.append(case(key, *args))  # noqa: E731
    # Helpers.
    for coefficients in ([], [0.0], [0.5], [1.0], [-1.0], [0.999999], [0.5, 0.5], [1.5, -0.56], [0.5, 0.0],
                         [0.3, 1.0], [1e308, -1e308, 0.5], [0.2, -0.3, 0.4, 0.1]):
        c("is_stationary_poly", coefficients)
    c("check_arma", [0.5], [0.4], False)
    c("check_arma", [0.0], [0.0], False)
    c("check_arma", [0.5, 0.0], [0.4, 0.0, -0.0], True)
    c("check_arma", [1.2], [0.4], False)
    c("check_arma", [0.5], [1.5], True)
    c("check_arma", [2.0], [True], False)
    c("check_arma", [0, 1], [-0.5], True)
    c("psi_recursion", [0.5], [0.4], 5)
    c("psi_recursion", [], [0.4], 3)
    c("psi_recursion", [0.5], [0.4], 0)
    c("arma_autocov", [0.5], [0.4], 2.0, 1)
    c("arma_autocov", [0.6, -0.2], [0.3], 1.0, 1)
    c("arma_autocov", [0.5], [], 1.0, 1)
    c("arma_autocov", [], [0.4], 1.0, 2)
    c("arma_autocov", [], [], 3.0, 2)
    c("arma_autocov", [0.5, 0.2, 0.1], [0.4], 1.0, 1)
    # Variance.
    c("arma_variance", [0.5], [0.4], 2.0)
    c("arma_variance", [0.6, -0.2], [0.3], 1.0)
    c("arma_variance", [0.0], [0.0], 2.5)
    c("arma_variance", [0.9], [-0.9], 1.0)
    c("arma_variance", [0.5], [2.0], 1.0)
    c("arma_variance", [2.0], [0.4], -1.0)
    c("arma_variance", [0.5], [0.4], 0.0)
    c("arma_variance", [0.5, 0.0], [0.4, 0.0, 0.0], 2.0)
    # Autocorrelations.
    c("arma_theoretical_acf", [0.5, 0.2], [0.4], 5)
    c("arma_theoretical_acf", [0.7], [0.2, -0.3], 4)
    c("arma_theoretical_acf", [0.6], [0.0], 3)
    c("arma_theoretical_acf", [0.0], [0.0], 5)
    c("arma_theoretical_acf", [0.5, 0.2, 0.1], [0.4], 2)
    c("arma_theoretical_acf", [1.1], [0.4], 500)
    c("arma_theoretical_acf", [0.5], [0.4], 201)
    c("arma_theoretical_acf", [0.79, 0.2], [0.4], 200)
    c("ma_theoretical_acf", [0.5, 0.3], None)
    c("ma_theoretical_acf", [0.8], 3)
    c("ma_theoretical_acf", [1.2], 3)
    c("ma_theoretical_acf", [-0.4, 0.2, 0.6], 4)
    c("ma_theoretical_acf", [0.5, 0.0], None)
    c("ma_theoretical_acf", [0.0], None)
    c("ma_theoretical_acf", [], None)
    c("ma_theoretical_acf", [0.5], 0)
    c("arma_theoretical_pacf", [0.5], [0.4], 5)
    c("arma_theoretical_pacf", [0.6, -0.3], [0.2], 4)
    c("arma_theoretical_pacf", [0.5], [0.0], 3)
    c("arma_theoretical_pacf", [0.0], [0.5], 3)
    c("arma_theoretical_pacf", [0.0], [1.0], 3)
    c("arma_theoretical_pacf", [0.0], [0.0], 2)
    c("arma_theoretical_pacf", [1.0], [0.4], 201)
    c("arma11_theoretical_acf", 0.6, 0.3, 5)
    c("arma11_theoretical_acf", -0.5, 0.8, 3)
    c("arma11_theoretical_acf", 0.5, -0.5, 3)
    c("arma11_theoretical_acf", 0.0, -0.5, 3)
    c("arma11_theoretical_acf", 1, 2, 1)
    c("arma11_theoretical_acf", 1.2, 0.3, 5)
    c("arma11_theoretical_acf", 0.999, 0.3, 201)
    c("ma1_theoretical_pacf", 0.6, 5)
    c("ma1_theoretical_pacf", -0.8, 3)
    c("ma1_theoretical_pacf", 0.999999, 3)
    c("ma1_theoretical_pacf", 0.0, 4)
    c("ma1_theoretical_pacf", 2.0, 3)
    c("ma1_theoretical_pacf", 3.0, 322)
    c("ma1_theoretical_pacf", 3.0, 500)
    c("ma1_theoretical_pacf", 1e100, 1)
    c("ma1_theoretical_pacf", -1.0, 501)
    # Weights and forecast error variance.
    c("psi_weights", [0.5], [0.3], 5)
    c("psi_weights", [0.6, -0.2], [0.4, 0.1], 6)
    c("psi_weights", [0.5], [1.5], 4)
    c("psi_weights", [0.0], [0.3, 0.2], 4)
    c("psi_weights", [1.2], [0.3], 1000)
    c("pi_weights", [0.5], [0.3], 5)
    c("pi_weights", [0.0], [0.6], 4)
    c("pi_weights", [0.5], [0.0], 3)
    c("pi_weights", [0.5], [1.5], 4)
    c("pi_weights", [0.5, 0.0], [0.3, 0.0, 0.0], 10)
    c("pi_weights", [0.5], [0.3], 501)
    c("forecast_error_variance", [0.5], [0.3], 2.0, 3)
    c("forecast_error_variance", [0.8], [0.0], 1.0, 5)
    c("forecast_error_variance", [0.5], [1.5], 2.0, 1)
    c("forecast_error_variance", [0.5], [0.3], 1.0, 1000)
    c("forecast_error_variance", [0.5], [0.3], 1.0, 1001)
    c("forecast_error_variance", [1.2], [0.3], 0.0, 0)
    c("forecast_error_variance", [0.5], [0.3], 0.0, 3)
    return rows


def random_stationary(rng, order):
    """Coefficients of a stationary lag polynomial from partial autocorrelations."""
    phi = []
    for _ in range(order):
        kappa = rng.uniform(-0.9, 0.9)
        phi = [p - kappa * q for p, q in zip(phi, reversed(phi))] + [kappa]
    return phi


def random_model(rng):
    phi = random_stationary(rng, rng.randint(0, 4)) or [0.0]
    if rng.random() < 0.5:
        theta = random_stationary(rng, rng.randint(0, 4))
        theta = [-t for t in theta] or [0.0]
    else:
        theta = [rng.uniform(-2, 2) for _ in range(rng.randint(1, 4))]
    return phi, theta


def random_cases(rng):
    rows = []
    for _ in range(40):
        phi, theta = random_model(rng)
        K = rng.randint(1, 30)
        sigma2 = rng.uniform(0.1, 5)
        rows.append(case("is_stationary_poly", [rng.uniform(-1.5, 1.5) for _ in range(rng.randint(1, 6))]))
        rows.append(case("arma_variance", phi, theta, sigma2))
        rows.append(case("arma_theoretical_acf", phi, theta, K))
        rows.append(case("ma_theoretical_acf", theta, rng.choice([None, K])))
        rows.append(case("arma_theoretical_pacf", phi, theta, K))
        rows.append(case("arma11_theoretical_acf", phi[0], theta[0], K))
        rows.append(case("ma1_theoretical_pacf", theta[0], K))
        rows.append(case("psi_weights", phi, theta, K))
        rows.append(case("pi_weights", phi, theta, K))
        rows.append(case("forecast_error_variance", phi, theta, sigma2, rng.randint(1, 40)))
    return rows


def statsmodels_cases(rng):
    rows = []
    for _ in range(40):
        phi = random_stationary(rng, rng.randint(0, 4))
        theta = [-t for t in random_stationary(rng, rng.randint(0, 3))]
        K = rng.randint(1, 20)
        sigma2 = rng.uniform(0.1, 5)
        ar = numpy.r_[1.0, -numpy.array(phi, dtype=float)]
        ma = numpy.r_[1.0, numpy.array(theta, dtype=float)]
        rows.append({
            "phi": phi or [0.0], "theta": theta or [0.0], "sigma2": sigma2, "K": K,
            "acf": [float(v) for v in arma_acf(ar, ma, K + 1)[1:]],
            "pacf": [float(v) for v in arma_pacf(ar, ma, K + 1)[1:]],
            "psi": [float(v) for v in arma2ma(ar, ma, K + 1)[1:]],
            "pi": [float(-v) for v in arma2ar(ar, ma, K + 1)[1:]],
            "gamma": [float(v) for v in arma_acovf(ar, ma, 2, sigma2=sigma2)],
        })
    return rows


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(9102)
    write_rows(OUT_DIR, "cases.jsonl", worked_cases() + random_cases(rng))
    write_rows(OUT_DIR, "statsmodels.jsonl", statsmodels_cases(rng))


if __name__ == "__main__":
    main()
