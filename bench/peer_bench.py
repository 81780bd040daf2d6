#!/usr/bin/python3
"""Times whole requests against numpy, scipy and statsmodels computing the same statistic.

Usage: peer_bench.py BIN_DIR [--before OLD_BIN_DIR] [ROW ...]

Run by hand on a release build (cmake -DCMAKE_BUILD_TYPE=Release), not by CI.
Ours is one request through nuvo-solve, start-up excluded and self-check
included: the time of R copies of the request minus the time of one, divided
by R - 1. The peer is the library call on a numpy array; "peer + parse" adds
json.loads and numpy.array of the same list texts the request sends. Prints a
table with the ratios peer/ours (above 1: ours is faster) and their geometric
means. With --before, another build (a release before) is timed in the same
run, each row right after ours, and its ratios are printed beside them.
"""
import json
import math
import subprocess
import sys
import tempfile
import time
import timeit
import warnings

import numpy as np
from scipy import stats
from statsmodels.tsa import stattools
from statsmodels.tsa.holtwinters import ExponentialSmoothing, Holt, SimpleExpSmoothing
from statsmodels.tsa.seasonal import seasonal_decompose
from statsmodels.tsa.statespace.structural import UnobservedComponents
from statsmodels.regression.linear_model import yule_walker
from statsmodels.stats.diagnostic import acorr_ljungbox

RNG = np.random.default_rng(20261212)


def walk(n, scale=1.0):
    """A random walk around 100, rounded to 6 decimals as a user's data would be."""
    return np.round(100.0 + np.cumsum(RNG.normal(0.0, scale, n)), 6)


def noise(n):
    return np.round(RNG.normal(0.0, 1.0, n), 6)


def seasonal(n, m):
    t = np.arange(n)
    return np.round(50.0 + 0.05 * t + 8.0 * np.sin(2 * np.pi * t / m) + RNG.normal(0.0, 1.0, n), 6)


def text(values):
    return ", ".join(repr(float(v)) for v in values)


def parsed(texts):
    return [np.array(json.loads("[" + t + "]")) for t in texts]


# Each row: name, n, our request (key, inputs), the lists its texts hold, and the peer call.
def rows():
    x = walk(10_000)
    yield ("simple_exponential_smoothing", 10_000, "statsmodels SimpleExpSmoothing",
           ("simple_exponential_smoothing", {"x": text(x), "alpha": "0.3"}), [x],
           lambda x: SimpleExpSmoothing(x, initialization_method="known", initial_level=x[0])
           .fit(smoothing_level=0.3, optimized=False).forecast(1))
    yield ("holt_linear_trend", 10_000, "statsmodels Holt",
           ("holt_linear_trend", {"x": text(x), "alpha": "0.5", "beta": "0.3"}), [x],
           lambda x: Holt(x, initialization_method="known", initial_level=x[0], initial_trend=x[1] - x[0])
           .fit(smoothing_level=0.5, smoothing_trend=0.3, optimized=False).forecast(1))
    yield ("sample_autocorrelation", 10_000, "statsmodels acf (k 20)",
           ("sample_autocorrelation", {"x": text(x), "k": "20"}), [x],
           lambda x: stattools.acf(x, nlags=20, fft=False))
    yield ("ljung_box_test", 10_000, "statsmodels acorr_ljungbox (h 10)",
           ("ljung_box_test", {"x": text(x), "h": "10"}), [x],
           lambda x: acorr_ljungbox(x, lags=[10]))
    yield ("ar_yule_walker", 10_000, "statsmodels yule_walker (p 2)",
           ("ar_yule_walker", {"x": text(x), "p": "2"}), [x],
           lambda x: yule_walker(x, order=2, method="mle"))
    x2 = walk(2_000)
    yield ("augmented_dickey_fuller_test", 2_000, "statsmodels adfuller (p 4)",
           ("augmented_dickey_fuller_test", {"x": text(x2), "p": "4", "regression": "c"}), [x2],
           lambda x: stattools.adfuller(x, maxlag=4, autolag=None, regression="c"))
    yield ("kpss_test", 2_000, "statsmodels kpss (nlags 10)",
           ("kpss_test", {"x": text(x2), "nlags": "10", "regression": "c"}), [x2],
           lambda x: stattools.kpss(x, regression="c", nlags=10))
    yield ("sample_partial_autocorrelation", 2_000, "statsmodels pacf (k 10)",
           ("sample_partial_autocorrelation", {"x": text(x2), "k": "10"}), [x2],
           lambda x: stattools.pacf(x, nlags=10, method="ldb"))
    s = seasonal(1_200, 12)
    yield ("seasonal_indices_additive", 1_200, "statsmodels seasonal_decompose (m 12)",
           ("seasonal_indices_additive", {"x": text(s), "m": "12"}), [s],
           lambda x: seasonal_decompose(x, period=12, model="additive"))
    yield ("holt_winters_additive", 1_200, "statsmodels ExponentialSmoothing (m 12)",
           ("holt_winters_additive", {"x": text(s), "m": "12", "alpha": "0.5", "beta": "0.3", "gamma": "0.2"}), [s],
           lambda x: ExponentialSmoothing(x, trend="add", seasonal="add", seasonal_periods=12,
                                          initialization_method="heuristic")
           .fit(smoothing_level=0.5, smoothing_trend=0.3, smoothing_seasonal=0.2, optimized=False).forecast(1))
    yield ("linear_trend_forecast", 10_000, "scipy linregress",
           ("linear_trend_forecast", {"x": text(x), "h": "1"}), [x],
           lambda x: stats.linregress(np.arange(1.0, len(x) + 1.0), x))
    x1 = walk(1_000)
    yield ("sens_slope", 1_000, "scipy theilslopes",
           ("sens_slope", {"x": text(x1)}), [x1],
           lambda x: stats.theilslopes(x))
    yield ("mann_kendall_test", 1_000, "scipy kendalltau",
           ("mann_kendall_test", {"x": text(x1)}), [x1],
           lambda x: stats.kendalltau(np.arange(len(x)), x))
    a, b = noise(2_000), noise(2_000)
    yield ("cross_correlation_at_lag", 2_000, "statsmodels ccf",
           ("cross_correlation_at_lag", {"x": text(a), "y": text(b), "k": "5"}), [a, b],
           lambda x, y: stattools.ccf(x, y, adjusted=False, fft=False)[5])
    y, f = walk(10_000), walk(10_000)
    yield ("mean_absolute_error", 10_000, "numpy",
           ("mean_absolute_error", {"y": text(y), "f": text(f)}), [y, f],
           lambda y, f: np.mean(np.abs(y - f)))
    yield ("mean_squared_error", 10_000, "numpy",
           ("mean_squared_error", {"y": text(y), "f": text(f)}), [y, f],
           lambda y, f: np.mean((y - f) ** 2))
    t = np.arange(1.0, 10_001.0)
    yield ("linear_interpolation", 10_000, "numpy interp",
           ("linear_interpolation", {"t": text(t), "y": text(y), "t0": "5000.5"}), [t, y],
           lambda t, y: np.interp(5000.5, t, y))
    yield ("simple_moving_average", 10_000, "numpy convolve (k 12)",
           ("simple_moving_average", {"x": text(x), "k": "12"}), [x],
           lambda x: np.convolve(x, np.ones(12) / 12, mode="valid"))
    yield ("differencing", 10_000, "numpy diff (d 2)",
           ("differencing", {"x": text(x), "d": "2"}), [x],
           lambda x: np.diff(x, n=2))
    local_level = {"x": text(x), "q": "0.5", "r": "1", "m0": "100", "p0": "1"}
    yield ("kalman_filter_local_level", 10_000, "statsmodels UnobservedComponents filter",
           ("kalman_filter_local_level", local_level), [x], lambda x: local_level_model(x).filter([1.0, 0.5]))
    yield ("rts_smoother_local_level", 10_000, "statsmodels UnobservedComponents smooth",
           ("rts_smoother_local_level", local_level), [x], lambda x: local_level_model(x).smooth([1.0, 0.5]))


def local_level_model(x):
    """The local-level model from the same start: its first state is m0 100 predicted a step, variance p0 + q
    (1.5); its parameters are r, then q."""
    model = UnobservedComponents(x, level="llevel")
    model.ssm.initialize_known(np.array([100.0]), np.array([[1.5]]))
    return model


def run_requests(program, line, copies):
    # The requests come from a file and the answers go to one, as pipes from
    # and to this script would time its writing and reading as well.
    with tempfile.TemporaryFile("w+") as requests, tempfile.TemporaryFile("w+") as answers:
        requests.write((line + "\n") * copies)
        requests.seek(0)
        started = time.perf_counter()
        subprocess.run([program], stdin=requests, stdout=answers, check=True)
        elapsed = time.perf_counter() - started
        answers.seek(0)
        answer = json.loads(answers.readline())
    if answer.get("outcome") != "SOLVED":
        sys.exit(f"{line[:80]}...: {answer.get('outcome')} {answer.get('message')}")
    return elapsed


def ours_ms(program, request):
    line = json.dumps({"key": request[0], "inputs": request[1]})

    def fastest(copies):
        return min(run_requests(program, line, copies) for _ in range(3))

    one = fastest(1)
    estimate = max((fastest(21) - one) / 20, 1e-6)
    # Enough copies that the requests, not the start-up's noise, fill the time.
    copies = max(21, min(5000, int(1.0 / estimate)))
    # Start-up noise can still exceed a very cheap request: a microsecond is the floor.
    return max((fastest(copies) - one) / (copies - 1), 1e-6) * 1e3


def best_ms(call):
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=number)) / number * 1e3


def geometric_mean(values):
    return math.exp(sum(map(math.log, values)) / len(values))


def main():
    args = sys.argv[1:]
    programs = {"ours": f"{args.pop(0)}/nuvo-solve"}
    if args[:1] == ["--before"]:
        programs["before"] = f"{args[1]}/nuvo-solve"
        args = args[2:]
    wanted = set(args)
    warnings.simplefilter("ignore")
    builds = list(programs)
    print("| procedure (n) | peer | " + " | ".join(f"{b} ms" for b in builds) + " | peer ms | peer + parse ms | "
          + " | ".join(f"peer/{b} | (peer + parse)/{b}" for b in builds) + " |")
    print("|---|---|" + "---|" * (3 * len(builds) + 2))
    ratios = {b: ([], []) for b in builds}
    for name, n, peer, request, arrays, call in rows():
        if wanted and name not in wanted:
            continue
        texts = [request[1][k] for k in request[1] if request[1][k].count(",") > 0]
        times = {b: ours_ms(programs[b], request) for b in builds}
        peer_ms = best_ms(lambda: call(*arrays))
        parse_ms = best_ms(lambda: call(*parsed(texts)))
        cells = []
        for b in builds:
            ratios[b][0].append(peer_ms / times[b])
            ratios[b][1].append(parse_ms / times[b])
            cells.append(f"{peer_ms / times[b]:.2f}x | {parse_ms / times[b]:.2f}x")
        print(f"| {name} ({n:,}) | {peer} | " + " | ".join(f"{times[b]:.3g}" for b in builds)
              + f" | {peer_ms:.3g} | {parse_ms:.3g} | " + " | ".join(cells) + " |", flush=True)
    print()
    for b in builds:
        bare, parse = ratios[b]
        print(f"{b}: geometric mean over {len(bare)} rows: peer/{b} {geometric_mean(bare):.2f}x, "
              f"(peer + parse)/{b} {geometric_mean(parse):.2f}x")


if __name__ == "__main__":
    main()
