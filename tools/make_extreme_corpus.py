#!/usr/bin/python3
"""Writes the corpus of extreme requests that the procedure tests run.

Usage: make_extreme_corpus.py > time-series/tests/data/extreme_corpus.jsonl

Every procedure of the pack gets requests built on its first solved
documented form, with its inputs replaced by values near the ends of the
double range: 1e-308, 5e-324, 1e300, 1e308, 1.7e308, both signs, constants,
alternating signs, a tiny variation on a huge level, and series of 1 to a
few hundred values. After them, every procedure that takes a series gets
it in far units and on large levels: stretches of real GDP times 1e-300
and 1e300, small integers on 1e12 and 2^52. The generator is seeded, so
the file is the same on every run; the test asserts that no request ends
as an internal error.
"""
import json
import random
import sys

from pack_texts import ROOT, load_pack

MAGNITUDES = [1e-308, 5e-324, 1e300, 1e308, 1.7e308]
NUMBERS = MAGNITUDES + [-m for m in MAGNITUDES] + [0.0, 1.0, -1.0, 4.5e307, -4.5e307, 2.2250738585072014e-308]
LENGTHS = [1, 2, 3, 4, 5, 8, 13, 30, 100, 300]
REQUESTS_PER_PROCEDURE = 48


def number(v):
    return repr(float(v))


def series_text(values):
    return ", ".join(number(v) for v in values)


def base_values(text):
    values = json.loads(text) if text.startswith("[") else [float(v) for v in text.split(",")]
    return [float(v) for v in values]


def random_walk(rng, n, step):
    level, path = 0.0, []
    for _ in range(n):
        level += rng.gauss(0.0, step)
        path.append(level)
    return path


def extreme_series(rng, base, n):
    """One series of n values: a pattern of extremes, chosen at random."""
    kind = rng.randrange(9)
    m = rng.choice(MAGNITUDES)
    sign = rng.choice([1.0, -1.0])
    if kind == 0:  # a constant
        return [sign * m] * n
    if kind == 1:  # alternating signs
        return [m if i % 2 == 0 else -m for i in range(n)]
    if kind == 2:  # mixed magnitudes and signs
        return [rng.choice(NUMBERS) for _ in range(n)]
    if kind == 3:  # the documented series scaled to an extreme
        pattern = [base[i % len(base)] for i in range(n)] if base else [1.0] * n
        top = max(abs(v) for v in pattern) or 1.0
        return [v / top * m for v in pattern]
    if kind == 4:  # a huge level with a variation of a few thousand ULPs or less
        level = rng.choice([1e4, 1e6, 1e8, 1e12, 1.7e9, 1e300, 1e308, 1.7e308])
        spread = level * rng.choice([1e-10, 1e-13, 2e-15, 1e-16])
        path = random_walk(rng, n, spread) if rng.random() < 0.5 else [rng.gauss(0.0, spread) for _ in range(n)]
        return [sign * level + v for v in path]
    if kind == 5:  # a line or a trend with noise on a huge level
        level, slope = rng.choice([(1.7e9, 60.0), (1e12, 1.0), (1e300, 1e290), (1e-300, 1e-310), (0.0, 1e307)])
        return [level + slope * t + rng.gauss(0.0, abs(slope) * 1e-3) for t in range(1, n + 1)]
    if kind == 6:  # the brief's own shapes: two huge values, their negative, a plain one
        head = [m, m, -m, 1.0]
        return [head[i % 4] for i in range(n)]
    if kind == 7:  # one spike on a plain series
        values = [rng.uniform(1.0, 10.0) for _ in range(n)]
        values[rng.randrange(n)] = sign * m
        return values
    # tiny positive values, subnormal among them
    return [rng.choice([5e-324, 1e-323, 1e-310, 1e-308, 2.2250738585072014e-308]) * rng.randint(1, 9) for _ in range(n)]


def extreme_number(rng, spec, base):
    if spec["type"] == "integer":
        return rng.choice([base, base, base, 0, 1, 2, 3, 10**18, -1, 1e308])
    return rng.choice(NUMBERS + [base])


def request(rng, procedure, base_inputs):
    inputs = {}
    # Each input keeps its documented value with some chance, so that one
    # extreme input at a time is reached as well as all at once.
    keep = rng.choice([0.0, 0.3, 0.6])
    length = rng.choice(LENGTHS)
    for spec in procedure["inputs"]:
        symbol = spec["symbol"]
        base = base_inputs.get(symbol)
        if spec["type"] == "choice":
            if rng.random() < 0.5 and spec.get("choices"):
                inputs[symbol] = rng.choice(spec["choices"])
            elif base is not None:
                inputs[symbol] = base
            continue
        if rng.random() < keep and base is not None:
            inputs[symbol] = base if isinstance(base, str) else json.dumps(base)
            continue
        if spec["type"] == "vector":
            values = base_values(base) if isinstance(base, str) else []
            n = max(length, spec.get("min_length", 1))
            if "max_length" in spec:
                n = min(n, spec["max_length"])
            inputs[symbol] = series_text(extreme_series(rng, values, n))
        elif base is not None or spec.get("required"):
            value = extreme_number(rng, spec, base if base is not None else 1)
            inputs[symbol] = json.dumps(value) if isinstance(value, int) else number(value)
    return {"key": procedure["key"], "inputs": inputs}


# The inputs that hold a series, and its committed real and integer values.
SERIES_SYMBOLS = {"x", "y", "f", "y_train"}
SERIES_FILE = ROOT / "time-series" / "tests" / "data" / "units_and_levels" / "series.jsonl"
UNITS_AND_LEVELS = [("unit", 1e-300), ("unit", 1e300), ("level", 1e12), ("level", 2.0**52)]
UNIT_AND_LEVEL_LENGTHS = [12, 60]


def committed_series():
    rows = {}
    for line in SERIES_FILE.read_text().splitlines():
        row = json.loads(line)
        rows[row["name"]] = [float(v) for v in row["values"]]
    return rows["realgdp"], rows["small_integers"]


def takes_series(spec):
    return spec["type"] == "vector" and spec["symbol"] in SERIES_SYMBOLS


def unit_or_level_request(rng, procedure, base_inputs, shape, n, real, small):
    """The documented request with each series input n values of real GDP
    in a far unit, or of small integers on a large level; the second and
    later series start one value later (a naive forecast of the first)."""
    kind, size = shape
    start = rng.randrange(len(real) - n - 4)
    inputs = {symbol: value if isinstance(value, str) else json.dumps(value) for symbol, value in base_inputs.items()}
    series = [spec["symbol"] for spec in procedure["inputs"] if takes_series(spec)]
    for k, symbol in enumerate(series):
        if kind == "unit":
            values = [v * size for v in real[start + k:start + k + n]]
        else:
            values = [small[(start + k + i) % len(small)] + size for i in range(n)]
        inputs[symbol] = series_text(values)
    if any(spec["symbol"] == "t" for spec in procedure["inputs"]):
        inputs["t"] = series_text(range(1, n + 1))
    return {"key": procedure["key"], "inputs": inputs}


def main():
    pack = load_pack()
    forms = {}
    for form in pack["forms"]:
        if form.get("outcome") == "SOLVED" and "key" in form:
            forms.setdefault(form["key"], form["inputs"])
    rng = random.Random(20240611)
    out = sys.stdout
    for procedure in pack["procedures"]:
        base_inputs = forms.get(procedure["key"], {})
        for _ in range(REQUESTS_PER_PROCEDURE):
            out.write(json.dumps(request(rng, procedure, base_inputs)) + "\n")
    real, small = committed_series()
    rng = random.Random(20261213)
    for procedure in pack["procedures"]:
        if not any(takes_series(spec) for spec in procedure["inputs"]):
            continue
        base_inputs = forms.get(procedure["key"], {})
        for shape in UNITS_AND_LEVELS:
            for n in UNIT_AND_LEVEL_LENGTHS:
                out.write(json.dumps(unit_or_level_request(rng, procedure, base_inputs, shape, n, real, small)) + "\n")


if __name__ == "__main__":
    main()
