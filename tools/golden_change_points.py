#!/usr/bin/python3
"""Makes the golden files of time-series/tests/change_points_test.cpp.

The change-point procedures transcribed in CPython, operation for operation in
the order the native bodies run them, with the work-budget steps counted the
way the runtime counts them (one step for each +, -, *, / and each < or <=,
max() one < per candidate after the first; none for **, abs, equality,
subscripts, slices, len and exact sums). The shared cores (series_mean,
segment_sse, segment_cost) and the budget helpers come from
tools/golden_cores.py, the argument checks from tools/golden_checks.py.
Outside checks are brute-force searches in numpy.

Run from the repository root with the system CPython and numpy:

    /usr/bin/python3 tools/golden_change_points.py

It writes, under time-series/tests/data/change_points/:

  cases.jsonl   one JSON object a line:
                {"key": key, "args": [...], "steps": n, "result": repr}
                or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                args are the body's arguments by position: a JSON number with a
                "." or an exponent is a float, any other an int; arrays are
                lists, true/false bools and strings str; result is CPython's
                repr of the transcription's answer; kind is Value or Overflow
                (the message is kept for Value only).
  numpy.jsonl   one series a line with the answers of exhaustive searches
                written with numpy (segment costs as sum((s - s.mean())**2)):
                {"x": [...], "min_size": m,
                 "split": [k, cost], "pair": [i, j, cost],
                 "penalty": p, "segmentation": [[changes...], cost],
                 "cusum": [k, max |S_k|]}
                split and pair over every admissible split of the series
                (ties to the smallest indexes), segmentation over all 2^(n-1)
                segmentations (least SS + p * segments; ties to the earlier last
                change), cusum from numpy.cumsum of the deviations. The indexes
                must agree exactly, the costs to 1e-12 relative (to the series'
                sum of squares where a cost is near zero).

The files are deterministic.
"""

import itertools
import math
import os
import random
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
from golden_frame import ilogb, in_frame, scales_exactly, series_frame, unit_back  # noqa: E402
from golden_cores import add, sub, mul, lt, le, index, series_mean, segment_sse, segment_cost  # noqa: E402
from golden_checks import (case_runner, floats, check_finite, check_finite_list, check_min_length,  # noqa: E402
                           check_positive, check_whole, too_large, write_rows)

OUT_DIR = os.path.join("time-series", "tests", "data", "change_points")

# ------------------------------------------------------------------ checks


def counted_max(*items):
    return cores.counted_max(list(items))


def improves(c, best):
    return best is None or lt(c, best)


def split_inputs(x, min_size, segments, too_short):
    x = check_finite_list(x, "the series")
    min_size = check_whole(min_size, "the minimum segment length", 1, None)
    n = len(x)
    if lt(n, mul(segments, min_size)):
        raise ValueError(too_short)
    return x, min_size, n


# ---------------------------------------------------------------- searches
# Every cost and cumulative sum is computed on the series in its frame
# (golden_frame.py) and scaled back; the means on the series itself.


def mean_in_range(x):
    """series_mean, or where the sum passes the float range, the same on the
    values scaled down by a power of two (headroom.cpp)."""
    try:
        return series_mean(x)
    except OverflowError:
        e = max(0, ilogb(max(abs(v) for v in x)) + 2 + len(x).bit_length() - 1020)
        return math.ldexp(math.fsum([math.ldexp(v, -e) for v in x]) / len(x), e)


def in_range(result):
    values = [v for value in result.values() for v in (value if isinstance(value, list) else [value])]
    if any(isinstance(v, float) and not math.isfinite(v) for v in values):
        raise ValueError(too_large("the series"))
    return result


def penalised_frame(x, penalty):
    """The frame and the penalty in its squared unit: series_frame's unless
    the penalty would fall below the normal range there, then a smaller unit
    that keeps the deviations within 2^480; a penalty past the range becomes
    2^1000, above every segmentation's cost."""
    level, e = series_frame(x)
    try:
        scaled = math.ldexp(penalty, -2 * e)
    except OverflowError:
        return (level, e), 2.0 ** 1000
    if math.ldexp(scaled, 2 * e) == penalty:
        return (level, e), scaled
    normal_unit = (ilogb(penalty) + 1022) // 2
    if normal_unit < e - 478:
        raise ValueError("the penalty is too small beside the squared deviations of the series for this computation "
                         "in double precision: raise the penalty")
    return (level, normal_unit), math.ldexp(penalty, -2 * normal_unit)


def change_point_mean_shift(x, min_size):
    x, min_size, n = split_inputs(x, min_size, 2, "the series is too short for two segments of the minimum length")
    stop = index(add(sub(n, min_size), 1))
    frame = series_frame(x)
    xf = in_frame(x, frame)
    # The total is the cost plus the reduction: past four times the float
    # range, one of them is past it whichever split is best.
    total = segment_sse(xf)
    if math.isinf(unit_back(total, (frame[0], frame[1] - 1), 2)):
        raise ValueError(too_large("the series"))
    best = None
    for k in range(min_size, stop):
        c = add(segment_cost(xf[0:k]), segment_cost(xf[k:n]))
        if improves(c, None if best is None else best[1]):
            best = (k, c)
    k, c = best
    return in_range({"change_index": k, "mean_before": mean_in_range(x[0:k]), "mean_after": mean_in_range(x[k:n]),
                     "cost": unit_back(c, frame, 2), "reduction": unit_back(sub(total, c), frame, 2)})


def two_change_points(x, min_size):
    x, min_size, n = split_inputs(x, min_size, 3, "the series is too short for three segments of the minimum length")
    frame = series_frame(x)
    xf = in_frame(x, frame)
    cache = {}

    def split_pair_cost(a, b):
        key = (a, b)
        if key not in cache:
            cache[key] = segment_cost(xf[a:b])
        return cache[key]

    best = None
    for i in range(min_size, index(add(sub(n, mul(2, min_size)), 1))):
        for j in range(index(add(i, min_size)), index(add(sub(n, min_size), 1))):
            c = add(add(split_pair_cost(0, i), split_pair_cost(i, j)), split_pair_cost(j, n))
            if improves(c, None if best is None else best[2]):
                best = (i, j, c)
    i, j, c = best
    return in_range({"change_1": i, "change_2": j,
                     "means": [mean_in_range(x[0:i]), mean_in_range(x[i:j]), mean_in_range(x[j:n])],
                     "cost": unit_back(c, frame, 2)})


def penalised_change_points(x, penalty):
    x = check_finite_list(x, "the series")
    check_min_length(x, 2, "the series")
    penalty = check_positive(penalty, "the penalty")
    n = len(x)
    frame, penalty = penalised_frame(x, penalty)
    xf = in_frame(x, frame)
    F = mul([0.0], add(n, 1))
    last = mul([0], add(n, 1))
    for t in range(1, n + 1):
        best = None
        for s in range(0, t):
            base = F[s] if s != 0 else 0.0
            c = add(add(base, segment_cost(xf[s:t])), penalty)
            if improves(c, None if best is None else best[0]):
                best = (c, s)
        F[t], last[t] = best
    changes = []
    t = n
    while lt(0, last[t]):
        changes.append(last[t])
        t = last[t]
    changes.reverse()
    bounds = add(add([0], changes), [n])
    costs = [segment_cost(xf[a:b]) for a, b in zip(bounds, bounds[1:])]
    return in_range({"n_changes": len(changes), "change_indices": changes,
                     "cost": unit_back(math.fsum(costs), frame, 2)})


def tabular_cusum(x, mu0, k, h):
    x = check_finite_list(x, "the series")
    check_min_length(x, 1, "the series")
    mu0 = check_finite(mu0, "the target")
    k = check_finite(k, "the allowance k")
    h = check_finite(h, "the decision interval h")
    if lt(k, 0) or le(h, 0):
        raise ValueError("the allowance k must be >= 0 and the decision interval h > 0")
    frame = series_frame(x + [mu0])
    if not all(scales_exactly(v, frame[1]) for v in (k, h)):
        frame = (frame[0], 0)
    *x, mu0 = in_frame(x + [mu0], frame)
    k, h = math.ldexp(k, -frame[1]), math.ldexp(h, -frame[1])
    cp, cm, alarm, side = 0.0, 0.0, 0, "none"
    for t, xt in enumerate(x, 1):
        cp = counted_max(0.0, sub(sub(add(cp, xt), mu0), k))
        cm = counted_max(0.0, sub(sub(add(cm, mu0), k), xt))
        if alarm == 0 and (lt(h, cp) or lt(h, cm)):
            alarm = t
            side = "both" if (lt(h, cp) and lt(h, cm)) else ("upper" if lt(h, cp) else "lower")
    return in_range({"c_plus": unit_back(cp, frame), "c_minus": unit_back(cm, frame), "alarm_index": alarm,
                     "side": side})


def cusum_change_point(x):
    x = check_finite_list(x, "the series")
    check_min_length(x, 3, "the series")
    frame = series_frame(x)
    xf = in_frame(x, frame)
    xbar = series_mean(xf)
    n = len(x)
    s = 0.0
    best = None
    for k in range(1, n):
        s = add(s, sub(xf[k - 1], xbar))
        if best is None or lt(best[1], abs(s)):
            best = (k, abs(s))
    k = best[0]
    max_cusum = unit_back(best[1], frame)
    if not math.isfinite(max_cusum):
        raise ValueError(too_large("the series"))
    return {"change_index": k, "max_cusum": max_cusum, "mean_before": mean_in_range(x[0:k]),
            "mean_after": mean_in_range(x[k:n])}


BODIES = {
    "change_point_mean_shift": change_point_mean_shift,
    "two_change_points": two_change_points,
    "penalised_change_points": penalised_change_points,
    "tabular_cusum": tabular_cusum,
    "cusum_change_point": cusum_change_point,
}

KINDS = {ValueError: "Value", OverflowError: "Overflow"}


case = case_runner(BODIES, KINDS)


# ------------------------------------------------------------------- cases

NILE_FLOW = floats([
    1120, 1160, 963, 1210, 1160, 1160, 813, 1230, 1370, 1140, 995, 935, 1110, 994, 1020, 960, 1180, 799, 958, 1140,
    1100, 1210, 1150, 1250, 1260, 1220, 1030, 1100, 774, 840, 874, 694, 940, 833, 701, 916, 692, 1020, 1050, 969,
    831, 726, 456, 824, 702, 1120, 1100, 832, 764, 821, 768, 845, 864, 862, 698, 845, 744, 796, 1040, 759,
    781, 865, 845, 944, 984, 897, 822, 1010, 771, 676, 649, 846, 812, 742, 801, 1040, 860, 874, 848, 890,
    744, 749, 838, 1050, 918, 986, 797, 923, 975, 815, 1020, 906, 901, 1170, 912, 746, 919, 718, 714, 740])


def worked_cases():
    rows = []
    c = lambda key, *args: rows.append(case(key, *args))  # noqa: E731
    c("change_point_mean_shift", floats([5, 6, 5, 7, 6, 12, 13, 12, 14]), 2)
    c("change_point_mean_shift", [1.2, 0.8, 1.1, 3.9, 4.2, 4.0, 4.4], 3)
    c("change_point_mean_shift", floats([5, 6, 7]), 2)
    c("change_point_mean_shift", floats([1, 2, 1, 2]), 1)
    c("change_point_mean_shift", floats([4, 4, 4, 4, 4]), 1)
    c("change_point_mean_shift", floats([1, 2]), 1)
    c("change_point_mean_shift", floats([1, 2, 3, 4]), 2.0)
    c("change_point_mean_shift", floats([1, 2, 3, 4]), 1.5)
    c("change_point_mean_shift", floats([1, 2, 3, 4]), 0)
    c("change_point_mean_shift", [1.0, "2"], 1)
    c("change_point_mean_shift", [1e200, -1e200, 1e200, 3.0], 1)
    # The annual flow of a river over 100 years, in any power-of-two unit the
    # outputs fit: the same changes at every scale.
    for e in (498, 499, 500, 501):
        flow = [math.ldexp(v, e) for v in NILE_FLOW]
        c("change_point_mean_shift", flow, 2)
        c("two_change_points", flow, 2)
        c("penalised_change_points", flow, math.ldexp(1e5, 2 * e))
    c("two_change_points", floats([5, 6, 5, 12, 13, 12, 20, 21, 19]), 2)
    c("two_change_points", [1.0, 1.2, 0.9, 4.1, 3.8, 4.3, 4.0, 1.5, 1.1, 1.3], 3)
    c("two_change_points", floats([1, 2, 3, 4, 5]), 2)
    c("two_change_points", floats([1, 2, 1, 2, 1, 2]), 1)
    c("two_change_points", floats([7, 7, 7]), 1)
    c("two_change_points", floats([0, 0, 5, 5, 0, 0]), 2)
    c("two_change_points", floats([1, 2, 3]), True)
    c("penalised_change_points", floats([5, 6, 5, 12, 13, 12, 20, 21, 19, 20]), 10.0)
    c("penalised_change_points", [1.0, 1.2, 0.9, 1.1, 1.3, 1.0], 5.0)
    c("penalised_change_points", [1.0, 1.2, 0.9, 1.1, 1.3, 1.0], 0.01)
    c("penalised_change_points", floats([0, 10]), 50.0)
    c("penalised_change_points", floats([0, 10]), 49.0)
    c("penalised_change_points", floats([0, 10]), 0.0)
    c("penalised_change_points", floats([0, 10]), -1.0)
    c("penalised_change_points", floats([3]), 1.0)
    c("penalised_change_points", floats([3, 4]), "1")
    c("tabular_cusum", [10.2, 9.8, 10.5, 11.2, 11.8, 12.1, 11.9], 10.0, 0.5, 4.0)
    c("tabular_cusum", [50.0, 49.0, 48.0, 47.5, 47.0, 46.8], 50.0, 1.0, 5.0)
    c("tabular_cusum", floats([10, 11]), 10.0, 0.5, 4.0)
    c("tabular_cusum", [14.5], 10.0, 0.5, 4.0)
    c("tabular_cusum", floats([10, 20, 0]), 10.0, 0.0, 5.0)
    c("tabular_cusum", floats([10, 11]), 10.0, -0.5, 4.0)
    c("tabular_cusum", floats([10, 11]), 10.0, 0.5, 0.0)
    c("tabular_cusum", [], 10.0, 0.5, 4.0)
    c("tabular_cusum", floats([10, 11]), True, 0.5, 4.0)
    c("cusum_change_point", floats([5, 6, 5, 7, 6, 12, 13, 12, 14]))
    c("cusum_change_point", [20.1, 19.8, 20.3, 17.2, 16.9, 17.4, 17.0])
    c("cusum_change_point", floats([0, 2, 0, 2]))
    c("cusum_change_point", floats([3, 3, 3]))
    c("cusum_change_point", floats([3, 3]))
    return rows


def random_series(rng, n):
    style = rng.choice(["ints", "floats", "shift", "shifts"])
    if style == "ints":
        return [float(rng.randint(0, 9)) for _ in range(n)]
    if style == "floats":
        return [rng.uniform(-50, 50) for _ in range(n)]
    level = rng.uniform(-10, 10)
    cut = rng.sample(range(1, n), min(n - 1, 1 if style == "shift" else 3))
    out = []
    for t in range(n):
        if t in cut:
            level += rng.uniform(-8, 8)
        out.append(level + rng.gauss(0, 1))
    return out


def scaled_penalty(rng, x):
    # A penalty of the order of the series' variance, so that the optimum has
    # some segments but not one per value.
    variance = math.fsum((v - math.fsum(x) / len(x)) ** 2 for v in x) / len(x)
    return round(rng.choice([0.2, 0.5, 1.0, 2.0, 4.0]) * (variance + 0.1), 3)


def random_cases(rng):
    rows = []
    for _ in range(40):
        n = rng.randint(3, 30)
        x = random_series(rng, n)
        rows.append(case("change_point_mean_shift", x, rng.randint(1, max(1, n // 2))))
        rows.append(case("two_change_points", x, rng.randint(1, max(1, n // 3))))
        rows.append(case("penalised_change_points", x, scaled_penalty(rng, x)))
        rows.append(case("tabular_cusum", x, round(rng.uniform(-5, 5), 2), rng.choice([0.0, 0.5, 1.0, 3.0]),
                         rng.choice([2.0, 4.0, 8.0, 20.0])))
        rows.append(case("cusum_change_point", x))
    return rows


def long_series(rng, style, n):
    if style == "runs":
        out = []
        while len(out) < n:
            out += [float(rng.randint(0, 3))] * rng.randint(1, 12)
        return out[:n]
    if style == "alternating":
        return [1.0 if t % 2 == 0 else 2.0 for t in range(n)]
    if style == "constant":
        return [3.7] * n
    base = [round(v, 2) for v in random_series(rng, n)]
    scale = {"decimals": 1.0, "tiny": 1e-170, "huge": 1e140, "beyond": 1e150}[style]
    return [v * scale for v in base]


def long_cases(rng):
    # Longer series where many candidates tie or nearly tie, and magnitudes
    # whose squares fall below the normal range or come near the float range.
    rows = []
    for style in ["runs", "alternating", "constant", "decimals", "tiny", "huge", "beyond"]:
        for _ in range(2):
            n = rng.randint(40, 90)
            x = long_series(rng, style, n)
            rows.append(case("change_point_mean_shift", x, rng.randint(1, 3)))
            rows.append(case("two_change_points", x, rng.randint(1, 3)))
            rows.append(case("penalised_change_points", x, scaled_penalty(rng, x) if style != "tiny" else 1e-300))
    return rows


# ------------------------------------------------------ numpy brute force

def np_cost(v):
    v = numpy.asarray(v, dtype=float)
    return float(((v - v.mean()) ** 2).sum()) if len(v) else 0.0


def tie_tolerance(x):
    # Costs equal in exact arithmetic may differ here in the last bits: a
    # candidate must be lower by more than this to replace the best.
    return 1e-9 * (1.0 + np_cost(x))


def brute_split(x, m):
    n, tol = len(x), tie_tolerance(x)
    best = None
    for k in range(m, n - m + 1):
        c = np_cost(x[:k]) + np_cost(x[k:])
        if best is None or c < best[1] - tol:
            best = [k, c]
    return best


def brute_pair(x, m):
    n, tol = len(x), tie_tolerance(x)
    best = None
    for i in range(m, n - 2 * m + 1):
        for j in range(i + m, n - m + 1):
            c = np_cost(x[:i]) + np_cost(x[i:j]) + np_cost(x[j:])
            if best is None or c < best[2] - tol:
                best = [i, j, c]
    return best


def brute_segmentation(x, p):
    """The least SS + p * segments over every set of change points; of equal
    penalised costs the one whose last change (then the one before, and so
    on) is earliest, as the recursion keeps the smallest start at each end."""
    n, tol = len(x), tie_tolerance(x)
    found = []
    for r in range(n):
        for changes in itertools.combinations(range(1, n), r):
            bounds = [0, *changes, n]
            ss = sum(np_cost(x[a:b]) for a, b in zip(bounds, bounds[1:]))
            found.append((ss + p * (len(bounds) - 1), tuple(reversed(changes)), ss))
    least = min(total for total, _, _ in found)
    _, last_first, ss = min((f for f in found if f[0] <= least + tol), key=lambda f: f[1])
    return [list(reversed(last_first)), ss]


def brute_cusum(x):
    v = numpy.asarray(x, dtype=float)
    s = numpy.abs(numpy.cumsum(v - v.mean()))[:-1]
    k = int(numpy.argmax(s >= s.max() - tie_tolerance(x)))
    return [k + 1, float(s[k])]


def numpy_cases(rng):
    rows = []
    for _ in range(60):
        n = rng.randint(3, 12)
        x = random_series(rng, n)
        m = rng.randint(1, max(1, n // 3))
        p = scaled_penalty(rng, x)
        rows.append({"x": x, "min_size": m, "split": brute_split(x, m), "pair": brute_pair(x, m),
                     "penalty": p, "segmentation": brute_segmentation(x, p), "cusum": brute_cusum(x)})
    return rows


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(11103)
    cases = worked_cases() + random_cases(rng)
    numpy_rows = numpy_cases(rng)
    write_rows(OUT_DIR, "cases.jsonl", cases + long_cases(random.Random(11105)))
    write_rows(OUT_DIR, "numpy.jsonl", numpy_rows)


if __name__ == "__main__":
    main()
