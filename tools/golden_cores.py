#!/usr/bin/python3
"""Makes the golden files of time-series/tests/cores_test.cpp: the shared
numeric cores of the procedures transcribed in CPython, operation for
operation in the order the native cores run them, with the work-budget steps
counted the way the runtime counts them (one step for each +, -, *, / and each
< or <=; none for **, abs, negation, equality, subscripts and exact sums).

Run from the repository root with the system CPython and numpy:

    /usr/bin/python3 tools/golden_cores.py

It writes, under time-series/tests/data/cores/:

  cases.jsonl   one JSON object a line:
                {"op": op, "args": [...], "steps": n, "result": repr}
                or {"op": op, "args": [...], "steps": n, "error": kind, "message": m}
                op is series_mean, sample_autocov, sample_acf_list,
                durbin_levinson, segment_sse, segment_cost, least_squares or
                solve_linear; args are JSON numbers (a float always has a "."
                or an exponent, an int never) and lists of them, null for None;
                result is CPython's repr of the transcription's answer; kind is
                Value, ZeroDivision, Index, Type or Overflow (the message is
                kept for Value only).
  lstsq.jsonl   random well-conditioned least-squares problems with numpy's
                answer: {"X": rows, "y": values, "beta": [...], "diag": [...]},
                beta from numpy.linalg.lstsq and diag the diagonal of
                inv(X^T X); the transcription must agree to 1e-12 relative.

The files are deterministic.
"""

import json
import math
import os
import random
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden_frame import in_frame, series_frame, unit_back, unit_exponent  # noqa: E402,F401

OUT_DIR = os.path.join("time-series", "tests", "data", "cores")

# ----------------------------------------------------------------- budget

STEPS = 0


def step():
    global STEPS
    STEPS += 1


def add(a, b):
    step()
    return a + b


def sub(a, b):
    step()
    return a - b


def mul(a, b):
    step()
    return a * b


def div(a, b):
    step()
    return a / b


def lt(a, b):
    step()
    return a < b


def le(a, b):
    step()
    return a <= b


def index(v):
    if not isinstance(v, int) or isinstance(v, bool):
        raise TypeError("an integer is required")
    return v


def counted_max(items):
    # max(): the running best is replaced only when best < item.
    if not items:
        raise ValueError("max() arg is an empty sequence")
    best = items[0]
    for item in items[1:]:
        if lt(best, item):
            best = item
    return best


# ------------------------------------------------------------------ cores

def series_mean(x):
    s = math.fsum(x)
    return div(s, len(x))


def framed_series(x):
    """x in its frame (uncounted, exact), and the frame; x itself for the
    identity or when an item is not a finite number."""
    try:
        values = [float(v) for v in x]
    except OverflowError:
        return x, (0.0, 0)
    if not all(math.isfinite(v) for v in values):
        return x, (0.0, 0)
    level, e = series_frame(values)
    if level == 0.0 and e == 0:
        return x, (0.0, 0)
    return in_frame(values, (level, e)), (level, e)


def autocov_in_unit(c, frame):
    level, e = frame
    if level == 0.0 and e == 0:
        return c
    v = math.ldexp(c, 2 * e)
    if not math.isfinite(v):
        raise ValueError("the values are too large for this computation in double precision: rescale the series")
    if c != 0.0 and abs(v) < sys.float_info.min:
        raise ValueError("the values are too small for this computation in double precision: rescale the series")
    return v


def sample_autocov(x, k, mean):
    if mean is None:
        x, frame = framed_series(x)
        return autocov_in_unit(sample_autocov(x, k, series_mean(x)), frame)
    n = len(x)
    products = []
    for t in range(index(sub(n, k))):
        products.append(mul(sub(x[t], mean), sub(x[add(t, k)], mean)))
    return div(math.fsum(products), n)


def sample_acf_list(x, K):
    x, _ = framed_series(x)
    m = series_mean(x)
    c0 = sample_autocov(x, 0, m)
    if c0 == 0:
        raise ValueError("the series must not be constant")
    if not math.isfinite(c0):
        raise ValueError("the values are too large for this computation in double precision: rescale the series")
    r = []
    for k in range(1, index(add(K, 1))):
        r.append(div(sample_autocov(x, k, m), c0))
    return add([1.0], r)


def durbin_levinson(rho, p):
    phi, pacf, v = [], [], 1.0
    for k in range(1, index(add(p, 1))):
        s = math.fsum([mul(phi[j], rho[k - 1 - j]) for j in range(k - 1)])
        kappa = div(sub(rho[k], s), v)
        if not lt(abs(kappa), 1):
            raise ValueError("the autocorrelations are not a valid (positive definite) sequence")
        new = [sub(phi[j], mul(kappa, phi[k - 2 - j])) for j in range(k - 1)]
        new.append(kappa)
        phi = new
        pacf.append(kappa)
        v = mul(v, sub(1, mul(kappa, kappa)))
    return (phi, pacf, v)


def segment_sse(x):
    m = series_mean(x)
    return math.fsum([sub(v, m) ** 2 for v in x])


def segment_cost(x):
    if not x:
        return 0.0
    return segment_sse(x)


def collinear():
    return ValueError("the regressors are collinear")


def column_sine(column, r):
    # |r| over the column's norm, both over the power of two of its largest
    # magnitude (uncounted): the rank test on columns scaled to unit norm.
    largest = max(abs(v) for v in column)
    e = math.frexp(largest)[1] - 1 if largest != 0.0 else 0
    total = 0.0
    for v in column:
        scaled = math.ldexp(v, -e)
        total = total + scaled * scaled
    norm = math.sqrt(total)
    return 0.0 if norm == 0.0 else math.ldexp(abs(r), -e) / norm


def least_squares(X, y):
    n = len(X)
    p = len(X[0])
    if le(n, p):
        raise ValueError("too few observations for the regression")
    A = [list(map(float, row)) for row in X]
    b = list(map(float, y))
    for k in range(p):
        norm = math.sqrt(math.fsum([A[i][k] ** 2 for i in range(k, n)]))
        if norm == 0:
            raise collinear()
        alpha = -norm if le(0, A[k][k]) else norm
        v = mul([0.0], n)
        v[k] = sub(A[k][k], alpha)
        for i in range(k + 1, n):
            v[i] = A[i][k]
        vv = math.fsum([v[i] ** 2 for i in range(k, n)])
        if vv == 0:
            continue
        for j in range(k, p):
            s = math.fsum([mul(v[i], A[i][j]) for i in range(k, n)])
            f = div(mul(2, s), vv)
            for i in range(k, n):
                A[i][j] = sub(A[i][j], mul(f, v[i]))
        s = math.fsum([mul(v[i], b[i]) for i in range(k, n)])
        f = div(mul(2, s), vv)
        for i in range(k, n):
            b[i] = sub(b[i], mul(f, v[i]))
    sines = [column_sine([float(row[j]) for row in X], A[j][j]) for j in range(p)]
    scale = counted_max(sines)
    small = [le(sine, mul(1e-11, scale)) for sine in sines]
    if any(small):
        raise collinear()
    beta = mul([0.0], p)
    for i in range(index(sub(p, 1)), -1, -1):
        s = math.fsum([mul(A[i][j], beta[j]) for j in range(i + 1, p)])
        beta[i] = div(sub(b[i], s), A[i][i])
    Rinv = [mul([0.0], p) for _ in range(p)]
    for c in range(p):
        for i in range(index(sub(p, 1)), -1, -1):
            e = 1.0 if i == c else 0.0
            s = math.fsum([mul(A[i][j], Rinv[j][c]) for j in range(i + 1, p)])
            Rinv[i][c] = div(sub(e, s), A[i][i])
    d = [math.fsum([Rinv[i][j] ** 2 for j in range(p)]) for i in range(p)]
    resid = [sub(y[i], math.fsum([mul(X[i][j], beta[j]) for j in range(p)])) for i in range(n)]
    return (beta, resid, d)


def solve_linear(A, b):
    n = len(A)
    M = []
    for i in range(n):
        row = list(map(float, A[i]))
        M.append(add(row, [float(b[i])]))
    for k in range(n):
        piv = k
        best = abs(M[k][k])
        for i in range(k + 1, n):
            key = abs(M[i][k])
            if lt(best, key):
                piv, best = i, key
        if lt(abs(M[piv][k]), 1e-300):
            raise ValueError("the linear system is singular")
        M[k], M[piv] = M[piv], M[k]
        for r in range(k + 1, n):
            f = div(M[r][k], M[k][k])
            if f:
                for c in range(k, n + 1):
                    M[r][c] = sub(M[r][c], mul(f, M[k][c]))
    x = mul([0.0], n)
    for i in range(index(sub(n, 1)), -1, -1):
        s = math.fsum([mul(M[i][j], x[j]) for j in range(i + 1, n)])
        x[i] = div(sub(M[i][n], s), M[i][i])
    return x


OPS = {
    "series_mean": series_mean,
    "sample_autocov": sample_autocov,
    "sample_acf_list": sample_acf_list,
    "durbin_levinson": durbin_levinson,
    "segment_sse": segment_sse,
    "segment_cost": segment_cost,
    "least_squares": least_squares,
    "solve_linear": solve_linear,
}

KINDS = {
    ValueError: "Value",
    ZeroDivisionError: "ZeroDivision",
    IndexError: "Index",
    TypeError: "Type",
    OverflowError: "Overflow",
}


def case(op, *args):
    global STEPS
    STEPS = 0
    row = {"op": op, "args": list(args)}
    try:
        result = OPS[op](*args)
        row["steps"] = STEPS
        row["result"] = repr(result)
    except tuple(KINDS) as e:
        row["steps"] = STEPS
        row["error"] = KINDS[type(e)]
        if isinstance(e, ValueError):
            row["message"] = str(e)
    return row


# ------------------------------------------------------------------ cases

def series(rng, n, style):
    if style == 0:
        return [rng.gauss(0, 1) for _ in range(n)]
    if style == 1:  # a trend with noise, large level
        return [1000.0 + 3.5 * t + rng.gauss(0, 10) for t in range(n)]
    if style == 2:  # small ints
        return [rng.randint(-20, 20) for _ in range(n)]
    return [rng.uniform(-1, 1) * 10.0 ** rng.randint(-8, 8) for _ in range(n)]


def worked_cases():
    rows = []
    c = rows.append
    c(case("series_mean", [1, 2, 3, 4]))
    c(case("series_mean", []))
    c(case("series_mean", [0.1, 0.2, 0.3]))
    for k in (0, 1, 4, 7):
        c(case("sample_autocov", [1, 2, 3, 4], k, None))
    c(case("sample_autocov", [1.5, -2.0, 4.25], 1, 0.0))
    c(case("sample_autocov", [1.0, 2.0, 3.0], -1, None))
    c(case("sample_acf_list", [1, 2, 3, 4], 2))
    c(case("sample_acf_list", [5, 5, 5], 1))
    c(case("sample_acf_list", [5, 5, 5.000001], 1))
    c(case("sample_acf_list", [1.0, 3.0, 2.0], 0))
    c(case("sample_acf_list", [1.0, 3.0, 2.0], -2))
    c(case("durbin_levinson", [1, 0.5, 0.25], 2))
    c(case("durbin_levinson", [1, 0.6, 0.5, 0.3], 3))
    c(case("durbin_levinson", [1], 0))
    c(case("durbin_levinson", [], 0))
    c(case("durbin_levinson", [1, 1.0], 1))
    c(case("durbin_levinson", [1, 0.9, 0.1], 2))
    c(case("durbin_levinson", [1, 0.5], 2))
    c(case("segment_sse", [1, 2, 3, 4]))
    c(case("segment_sse", [2, 2, 2]))
    c(case("segment_sse", [7.25]))
    c(case("segment_sse", []))
    c(case("segment_sse", [0.1, 0.7, 0.2]))
    c(case("segment_sse", [1.0, 7.0, 2.0]))
    c(case("segment_sse", [1, 7, 2]))
    c(case("segment_cost", []))
    c(case("segment_cost", [3]))
    c(case("segment_cost", [1, 2, 3, 4]))
    # least squares: a line, exact fits, the smallest size, refusals
    c(case("least_squares", [[1, 1], [1, 2], [1, 3], [1, 4]], [2.0, 4.1, 5.9, 8.2]))
    c(case("least_squares", [[1.0, 1.0], [1.0, 2.0], [1.0, 3.0]], [3.0, 5.0, 7.0]))
    c(case("least_squares", [[1, 1], [1, 2], [1, 3]], [3, 5, 7]))
    c(case("least_squares", [[2.0], [-1.0]], [1.0, 0.5]))
    c(case("least_squares", [[1.0, 2.0], [3.0, 4.0]], [1.0, 1.0]))
    c(case("least_squares", [[0.0, 1.0], [0.0, 2.0], [0.0, 3.0]], [1.0, 2.0, 3.0]))
    c(case("least_squares", [[1.0, 2.0], [2.0, 4.0], [3.0, 6.0]], [1.0, 2.0, 2.0]))
    c(case("least_squares", [[1.0, 1.0], [1.0, 1.0], [1.0, 1.0]], [1.0, 2.0, 3.0]))
    c(case("least_squares", [[1.0, 0.1], [1.0, 0.2], [1.0, 0.3], [1.0, 0.4]], [0.3, 0.1, 0.4, 0.1]))
    c(case("least_squares", [[1.0, 1.0], [1.0, 1.0 + 1e-13], [1.0, 1.0 - 1e-13]], [1.0, 2.0, 3.0]))
    c(case("least_squares", [[-3.0, 1.0], [1.0, 0.0], [2.0, 5.0]], [1.0, -1.0, 2.0]))
    c(case("least_squares", [[0.0, 1.0], [-2.0, 1.0], [4.0, 1.0]], [1.0, -1.0, 2.0]))
    c(case("least_squares", [[-0.0, 1.0], [3.0, 1.0], [1.0, 2.0]], [1.0, -1.0, 2.0]))
    c(case("least_squares", [[1, 2]], [1]))
    # linear solve
    c(case("solve_linear", [], []))
    c(case("solve_linear", [[4]], [2]))
    c(case("solve_linear", [[0.0]], [2.0]))
    c(case("solve_linear", [[1e-300]], [2.0]))
    c(case("solve_linear", [[9.99e-301]], [2.0]))
    c(case("solve_linear", [[2.0, 1.0], [1.0, 3.0]], [3.0, 5.0]))
    c(case("solve_linear", [[1.0, 2.0], [-2.0, 1.0]], [1.0, 1.0]))
    c(case("solve_linear", [[2.0, 1.0, 1.0], [-2.0, 3.0, 0.0], [0.0, 1.0, 4.0]], [1.0, 2.0, 3.0]))
    c(case("solve_linear", [[1.0, 2.0, 3.0], [0.0, 1.0, 4.0], [5.0, 6.0, 0.0]], [1, 2, 3]))
    c(case("solve_linear", [[1.0, 2.0], [2.0, 4.0]], [1.0, 2.0]))
    c(case("solve_linear", [[1e-301, 2e-301], [3e-301, 1e-301]], [1.0, 1.0]))
    c(case("solve_linear", [[1.0, 1.0], [1.0, 1.0 + 1e-15]], [2.0, 2.0]))
    c(case("solve_linear", [[1.0, 2.0], [3.0]], [1.0, 1.0]))
    c(case("solve_linear", [[1.0, 2.0], [3.0, 4.0]], [1.0]))
    return rows


def random_cases(rng):
    rows = []
    for _ in range(40):
        n = rng.randint(3, 40)
        x = series(rng, n, rng.randrange(4))
        K = rng.randint(0, n - 1)
        rows.append(case("series_mean", x))
        rows.append(case("sample_autocov", x, rng.randint(0, n), None))
        rows.append(case("sample_acf_list", x, K))
        rows.append(case("segment_sse", x))
        rows.append(case("segment_cost", x[: rng.randint(0, n)]))
        if K > 0:
            rho = sample_acf_list(x, K)
            rows.append(case("durbin_levinson", rho, K))
    for _ in range(40):
        p = rng.randint(1, 5)
        n = rng.randint(p + 1, p + 30)
        X = [[1.0] + [rng.gauss(0, 1) for _ in range(p - 1)] for _ in range(n)]
        if rng.random() < 0.3:
            X = [[rng.randint(-9, 9) for _ in range(p)] for _ in range(n)]
        y = [rng.gauss(0, 5) for _ in range(n)]
        rows.append(case("least_squares", X, y))
    for _ in range(40):
        n = rng.randint(1, 7)
        A = [[rng.gauss(0, 1) for _ in range(n)] for _ in range(n)]
        if rng.random() < 0.3:
            A = [[rng.randint(-3, 3) for _ in range(n)] for _ in range(n)]
        b = [rng.gauss(0, 1) for _ in range(n)]
        rows.append(case("solve_linear", A, b))
    return rows


def lstsq_cases(rng):
    rows = []
    for _ in range(60):
        p = rng.randint(1, 6)
        n = rng.randint(p + 2, 80)
        X = [[rng.gauss(0, 1) for _ in range(p)] for _ in range(n)]
        if rng.random() < 0.5:
            for row in X:
                row[0] = 1.0
        y = [rng.gauss(0, 1) * 10.0 ** rng.randint(-3, 3) for _ in range(n)]
        Xa = numpy.array(X)
        if numpy.linalg.cond(Xa) > 1e3:
            continue
        beta = numpy.linalg.lstsq(Xa, numpy.array(y), rcond=None)[0]
        diag = numpy.diag(numpy.linalg.inv(Xa.T @ Xa))
        ours, _, d = least_squares(X, y)
        scale_b = max(abs(v) for v in beta)
        scale_d = max(abs(v) for v in diag)
        assert all(abs(a - b) <= 1e-12 * scale_b for a, b in zip(ours, beta)), (ours, beta)
        assert all(abs(a - b) <= 1e-12 * scale_d for a, b in zip(d, diag)), (d, diag)
        rows.append({"X": X, "y": y, "beta": [float(v) for v in beta], "diag": [float(v) for v in diag]})
    return rows


def write(name, rows):
    with open(os.path.join(OUT_DIR, name), "w", encoding="utf-8") as out:
        for row in rows:
            out.write(json.dumps(row, allow_nan=False) + "\n")


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(20240611)
    write("cases.jsonl", worked_cases() + random_cases(rng))
    write("lstsq.jsonl", lstsq_cases(rng))


if __name__ == "__main__":
    main()
