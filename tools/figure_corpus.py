"""A varied corpus of figure requests: every worked example, then each
example's series made long (36, 600 and 5,000 values), moved near -1000,
scaled to huge (1e300) and tiny (1e-300) magnitudes and made negative; bar
charts of 1 to 16 bars, on linear and log axes; the inputs that once drew
repeated tick texts, thinned exponent labels and value texts over bars; and
answers that move in their 7th to 10th digit: series near -1100 in steps of
0.01, a level of 1e9 in unit steps, Kalman filters of 36 values near 100
and near 98.6 (in steps of 1e-6, and within 5e-5 of it), moving averages
of mixed signs and of a level of 1e9, and autocorrelations near -1100.
Every value comes from a fixed generator, so the corpus never changes.
"""
import json
import math

from nuvo_figures_check import INDEX, PACK, worked_examples

SERIES_INPUTS = ("x", "y", "f", "y_train", "t")
LONG_COUNTS = (36, 600, 5000)


def noisy_series(count, seed, level=100.0, season=12, swing=3.0, noise=1.0):
    """A level with a slow trend, a seasonal swing and noise from a fixed
    linear congruential generator."""
    state = seed
    values = []
    for t in range(count):
        state = (1103515245 * state + 12345) % 2 ** 31
        values.append(level + 0.01 * t + swing * math.sin(2 * math.pi * t / season) + noise * (state / 2 ** 31 - 0.5))
    return values


def text_of(values, digits=6):
    return ", ".join(f"{v:.{digits}g}" for v in values)


def numbers(text):
    return [float(part) for part in text.split(",")]


def transformed(request, change):
    """The request with each series input passed through change; None when it has none."""
    inputs = dict(request["inputs"])
    series = [name for name in SERIES_INPUTS if name in inputs and "," in inputs[name]]
    if not series:
        return None
    for name in series:
        # Times stay increasing: only values are moved.
        if name == "t":
            continue
        inputs[name] = change(inputs[name], name)
    return {"key": request["key"], "inputs": inputs, "target": None}


def lengthened(count):
    def change(text, name):
        seed = sum(map(ord, name)) + count
        values = noisy_series(count, seed)
        # Errors and percentages keep positive, nearby pairs.
        return text_of(values)
    return change


def scaled(factor):
    return lambda text, name: text_of([v * factor for v in numbers(text)], 8)


def shifted(offset):
    return lambda text, name: text_of([v + offset for v in numbers(text)], 8)


def variants(example):
    keyed = example["key"]
    for count in LONG_COUNTS:
        yield transformed(example, lengthened(count))
    yield transformed(example, shifted(-1100))
    yield transformed(example, scaled(1e300))
    yield transformed(example, scaled(1e-300))
    yield transformed(example, scaled(-1))
    if keyed in ("exponential_moving_average", "linearly_weighted_moving_average", "simple_moving_average"):
        yield {"key": keyed, "inputs": {"x": text_of(noisy_series(36, 5)), "k": "5"}, "target": None}


def bar_requests():
    for count in (1, 2, 3, 12, 15, 16):
        for key in ("psi_weights", "pi_weights"):
            for theta in ("0.3", "0.4"):
                yield {"key": key, "inputs": {"phi": "0.5", "theta": theta, "K": str(count)}, "target": None}
        yield {"key": "ma_theoretical_acf", "inputs": {"theta": "0.5, 0.3", "K": str(count)}, "target": None}
        yield {"key": "ar2_theoretical_acf", "inputs": {"phi1": "0.5", "phi2": "-0.3", "K": str(count)}, "target": None}
    for m in (2, 3, 7, 12):
        x = text_of(noisy_series(6 * m, m, swing=15.0, season=m))
        for key in ("seasonal_indices_additive", "seasonal_indices_multiplicative"):
            yield {"key": key, "inputs": {"x": x, "m": str(m)}, "target": None}
    yield {"key": "partial_autocorrelations_from_autocorrelations",
           "inputs": {"rho": "0.9, -0.8, 0.7, -0.6, 0.5, -0.4, 0.3, -0.2, 0.1, 0.05, 0.02, 0.01"}, "target": None}


def edge_requests():
    near = text_of(noisy_series(36, 11, level=-1000.0, swing=0.4, noise=0.2), 8)
    yield {"key": "kalman_filter_local_level", "inputs": {"x": near, "q": "0.5", "r": "2", "m0": "-1000", "p0": "5"},
           "target": None}
    yield {"key": "holt_linear_trend", "inputs": {"x": near, "alpha": "0.5", "beta": "0.3"}, "target": None}
    for x, mu in (("1e300", "-1e300"), ("-1000.5", "-1000"), ("1e-300", "3e-300")):
        yield {"key": "ar1_forecast", "inputs": {"x": x, "phi": "0.7", "mu": mu, "h": "3"}, "target": None}


SMOOTHERS = (
    ("linearly_weighted_moving_average", {"k": "5"}),
    ("centred_moving_average", {"k": "5"}),
    ("simple_moving_average", {"k": "5"}),
    ("exponential_moving_average", {"k": "5"}),
    ("holt_linear_trend", {"alpha": "0.5", "beta": "0.3"}),
    ("holt_damped_trend", {"alpha": "0.5", "beta": "0.3", "phi": "0.9"}),
    ("sample_autocorrelation", {"k": "1"}),
)


def precise_requests():
    """Answers whose sweeps move in their 7th to 10th digit."""
    near = text_of([-1100 + 0.01 * t for t in range(36)], 8)
    level = text_of([1e9 + t for t in range(36)], 12)
    mixed = text_of([(-1) ** t * (5 + t % 7) for t in range(36)])
    for series in (near, level, mixed):
        for key, inputs in SMOOTHERS:
            yield {"key": key, "inputs": {"x": series, **inputs}, "target": None}
    for series, m0 in ((near, "-1100"), (level, "1e9"), (text_of(noisy_series(36, 7)), "100")):
        yield {"key": "kalman_filter_local_level", "inputs": {"x": series, "q": "0.5", "r": "2", "m0": m0, "p0": "5"},
               "target": None}
    yield {"key": "simple_moving_average", "inputs": {"x": ", ".join(str(1000000000 + t) for t in
                                                                       (1, 2, 4, 3, 7, 5, 6, 9, 8, 10)), "k": "3"},
           "target": None}
    for series in (text_of([98.6 + 1e-6 * t for t in range(36)], 10),
                   text_of([98.6 + 1e-5 * (7 * t % 11 - 5) for t in range(36)], 10)):
        yield {"key": "kalman_filter_local_level", "inputs": {"x": series, "q": "0.5", "r": "2", "m0": "98.6",
                                                              "p0": "5"}, "target": None}
    for seed in (3, 11):
        yield {"key": "sample_autocorrelation",
               "inputs": {"x": text_of(noisy_series(36, seed, level=-1100.0), 8), "k": "1"}, "target": None}
    yield {"key": "psi_weights", "inputs": {"phi": "0.5", "theta": "0.4", "K": "15"}, "target": None}


def corpus():
    pack = json.loads(PACK.read_text())
    index = json.loads(INDEX.read_text())
    requests = []
    for example in worked_examples(pack, index):
        requests.append(example)
        requests += [r for r in variants(example) if r is not None]
    requests += list(bar_requests())
    requests += list(edge_requests())
    requests += list(precise_requests())
    return requests
