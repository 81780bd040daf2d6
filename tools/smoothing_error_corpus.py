#!/usr/bin/python3
"""Measures the smoothing recursions against their exact values, per kind of
request: procedure x start kind (near, far, across zero, one step off) x with
or without one outlier x parameter range (alpha tiny, small, ordinary).

Usage:
  smoothing_error_corpus.py BIN_DIR [BIN_DIR ...]   one table per build, side by side
  smoothing_error_corpus.py --write FILE            the requests and exact values, one JSON a line
  smoothing_error_corpus.py --extreme N [--seed S] BIN_DIR [BIN_DIR ...]
                                                    instead, N requests of series of at most
                                                    40 values with every parameter drawn
                                                    over the whole float range
                                                    (extreme_outcomes.py's draws), per
                                                    procedure; each wrong answer and each
                                                    refusal where a double is the answer
                                                    is printed as a JSON line

A build is a directory holding nuvo-solve. Exact values follow each
procedure's recursion in rational arithmetic on the given doubles
(fractions.Fraction; the damping sum phi + ... + phi^h exactly). An output's
error is relative to its exact value, or to 2^-53 of the series' largest
magnitude where the exact value is smaller than that (an output near zero is
measured on the data's scale); the nearest double has no error. A request
that is not SOLVED is a refusal; in the extreme corpus a refusal is right
where an exact output lies past the double range or the request is not one
the procedure takes (a default trend past the range, too few values). The
corpus is drawn with a fixed seed, so it is the same on every run.
"""
import json
import math
import os
import random
import subprocess
import sys
from fractions import Fraction

PROCEDURES = ["simple_exponential_smoothing", "holt_linear_trend", "holt_damped_trend", "holt_update"]
STARTS = ["near", "far", "across zero", "one step off"]
OUTLIERS = ["none", "one outlier"]
RANGES = {"tiny": (1e-17, 1e-12), "small": (1e-9, 1e-3), "ordinary": (0.05, 1.0)}
LEVELS = [0.0, 1e6, 1e12, -3.3e11, 4503599627370479.0, 1e-299, -2.9e16]
PER_KIND = 24
SEED = 43
WRONG = 1e-9


def log_uniform(rng, low, high):
    return math.exp(rng.uniform(math.log(low), math.log(high)))


def draw_series(rng, level, outlier):
    n = rng.randint(3, 16)
    step = abs(level) * 1e-11 if level and abs(level) < 1e-200 else rng.choice([0.25, 1.0, 3.0])
    x = [level + round(rng.uniform(-3, 3) * step, 2) if level == 0 or abs(level) > 1 else level * (1 + rng.uniform(-1, 1))
         for _ in range(n)]
    if outlier:
        spread = (max(x) - min(x)) or step
        x[rng.randrange(n)] = x[0] + rng.choice([-1, 1]) * spread * rng.choice([1e3, 3e6, 1e9])
    return x


def draw_start(rng, kind, x):
    first = x[0]
    scale = max(abs(v) for v in x) or 1.0
    step = sorted(abs(b - a) for a, b in zip(x, x[1:]))[(len(x) - 1) // 2] or scale * 1e-3 or 1.0
    if kind == "near":
        return first + rng.uniform(-1, 1) * step
    if kind == "far":
        return rng.choice([0.0, 10.0, scale * 1e6, -scale * 1e4]) if abs(first) > 1e3 else rng.choice([1e12, -1e9])
    if kind == "across zero":
        return -first if first else -scale
    return first - step


def exact_smoothing(key, inputs):
    x = [Fraction(v) for v in inputs.get("x", [])]
    a = Fraction(inputs["alpha"])
    if key == "exponential_smoothing_update":
        forecast = Fraction(inputs["F"])
        gap = Fraction(inputs["A"]) - forecast
        return {"forecast": forecast + a * gap, "error": gap}
    if key == "simple_exponential_smoothing":
        level, sse = Fraction(inputs.get("l0", inputs["x"][0])), Fraction(0)
        for v in x:
            sse += (v - level) ** 2
            level = level + a * (v - level)
        return {"forecast": level, "sse": sse}
    b = Fraction(inputs["beta"])
    h = int(inputs.get("h", 1))
    if key == "holt_update":
        level, trend, y = Fraction(inputs["l"]), Fraction(inputs["b"]), Fraction(inputs["y"])
        new_level = a * y + (1 - a) * (level + trend)
        new_trend = b * (new_level - level) + (1 - b) * trend
        return {"level": new_level, "trend": new_trend, "forecast": new_level + h * new_trend}
    phi = Fraction(inputs.get("phi", 1.0))
    # The defaults: the first value, and the second less the first in doubles.
    start = inputs.get("l0", inputs["x"][0])
    start_trend = inputs.get("b0", inputs["x"][1] - inputs["x"][0])
    level, trend, sse = Fraction(start), Fraction(start_trend), Fraction(0)
    for v in x:
        f = level + phi * trend
        sse += (v - f) ** 2
        new_level = a * v + (1 - a) * f
        trend = b * (new_level - level) + (1 - b) * phi * trend
        level = new_level
    damping = h if phi == 1 else phi * (1 - phi ** h) / (1 - phi)
    return {"forecast": level + damping * trend, "level": level, "trend": trend, "sse": sse}


def draw_request(rng, key, start_kind, outlier, alpha_range):
    level = rng.choice(LEVELS)
    x = draw_series(rng, level, outlier == "one outlier")
    alpha = log_uniform(rng, *RANGES[alpha_range])
    start = draw_start(rng, start_kind, x)
    if key == "simple_exponential_smoothing":
        return {"x": x, "alpha": alpha, "l0": start}
    beta = rng.choice([0.5, rng.uniform(0.01, 1.0), log_uniform(rng, 1e-6, 1.0)])
    trend = rng.choice([0.0, 0.5, (x[-1] - x[0]) / len(x), rng.uniform(-3, 3)])
    h = rng.choice([1, 1, 4, 15])
    if key == "holt_update":
        return {"l": start, "b": trend, "y": x[-1], "alpha": alpha, "beta": beta, "h": h}
    inputs = {"x": x, "alpha": alpha, "beta": beta, "l0": start, "b0": trend, "h": h}
    if key == "holt_damped_trend":
        inputs["phi"] = rng.uniform(0.05, 1.0)
    return inputs


def corpus():
    rng = random.Random(SEED)
    cases = []
    for key in PROCEDURES:
        for start_kind in STARTS:
            for outlier in OUTLIERS:
                for alpha_range in RANGES:
                    for _ in range(PER_KIND):
                        inputs = draw_request(rng, key, start_kind, outlier, alpha_range)
                        scale = max(abs(v) for v in inputs.get("x", [inputs.get("l", 0.0), inputs.get("y", 0.0)]))
                        cases.append(((key, start_kind, outlier, alpha_range), inputs, exact_smoothing(key, inputs),
                                      scale))
    return cases


def text(value):
    return "[" + ", ".join(repr(float(v)) for v in value) + "]" if isinstance(value, list) else repr(value)


def solve(bin_dir, cases):
    lines = [json.dumps({"key": kind[0], "inputs": {k: text(v) for k, v in inputs.items()}})
             for kind, inputs, _, _ in cases]
    done = subprocess.run([os.path.join(bin_dir, "nuvo-solve")], input="\n".join(lines) + "\n",
                          capture_output=True, text=True, check=True)
    return [json.loads(line) for line in done.stdout.splitlines()]


def error(ours, exact, scale, power):
    """Relative error of one output of the unit's `power` (2 for the sum of
    squares), see the module's note; None for no number."""
    if not isinstance(ours, (int, float)) or not math.isfinite(ours):
        return None
    if ours == float(exact):
        return 0.0  # the nearest double, also where the exact value lies below the doubles
    floor = (Fraction(scale) * Fraction(1, 2 ** 53)) ** power
    if exact.numerator and abs(exact) < Fraction(1, 10 ** 300) and floor == 0:
        floor = abs(exact)
    denominator = max(abs(exact), floor) or Fraction(1)
    return float(abs(Fraction(ours) - exact) / denominator)


def measure(bin_dir, cases):
    """{kind: (count, worst error, over 1e-9, refusals)}"""
    table = {}
    for answer, (kind, _, exact, scale) in zip(solve(bin_dir, cases), cases):
        count, worst, over, refused = table.get(kind, (0, 0.0, 0, 0))
        count += 1
        if answer.get("outcome") != "SOLVED":
            refused += 1
        else:
            values = dict((name, value) for name, value, _ in answer.get("values", []))
            errors = [error(values.get(name), want, scale, 2 if name == "sse" else 1) for name, want in exact.items()]
            worst_here = max(math.inf if e is None else e for e in errors)
            worst = max(worst, worst_here)
            over += worst_here > 1e-9
        table[kind] = (count, worst, over, refused)
    return table


LARGEST = Fraction(2) ** 1024 - Fraction(2) ** 970  # the least value that rounds past the doubles
EXTREME_KEYS = PROCEDURES + ["exponential_smoothing_update"]


def extreme_corpus(count, seed):
    """Requests of extreme_outcomes.py's draws for the smoothing procedures,
    series of at most 40 values, with their exact values (None where the
    request is not one the procedure takes)."""
    from extreme_outcomes import Draw
    draw = Draw(seed)
    cases = []
    while len(cases) < count:
        request = draw.request()
        key, texts = request["key"], request["inputs"]
        if key not in EXTREME_KEYS or texts.get("x", "").count(",") >= 40:
            continue
        inputs = {k: [float(t) for t in v.split(", ")] if k == "x" else float(v) for k, v in texts.items()}
        x = inputs.get("x", [])
        default_trend = key in ("holt_linear_trend", "holt_damped_trend") and "b0" not in inputs
        weights = [inputs[k] for k in ("alpha", "beta", "phi") if k in inputs]
        takes = all(0 < w <= 1 for w in weights) and not (key.startswith("holt_") and key != "holt_update" and len(x) < 2) and not (
            default_trend and not math.isfinite(x[1] - x[0]))
        scale = max(abs(v) for v in x or [inputs.get("l", 0.0), inputs.get("y", 0.0), inputs.get("F", 0.0),
                                          inputs.get("A", 0.0)])
        cases.append((key, texts, exact_smoothing(key, inputs) if takes else None, scale))
    return cases


def measure_extreme(bin_dir, cases):
    """Per procedure: count, worst error, wrong, refused where a double is
    the answer, rightly refused (an output past the range), not taken; each
    wrong answer, false refusal and request answered that should not be,
    printed."""
    lines = [json.dumps({"key": key, "inputs": texts}) for key, texts, _, _ in cases]
    done = subprocess.run([os.path.join(bin_dir, "nuvo-solve")], input="\n".join(lines) + "\n",
                          capture_output=True, text=True, check=True)
    table = {}
    for line, answer, (key, texts, exact, scale) in zip(lines, done.stdout.splitlines(), cases):
        answer = json.loads(answer)
        row = table.setdefault(key, [0, 0.0, 0, 0, 0, 0])
        row[0] += 1
        if exact is None:
            row[5] += 1
            if answer["outcome"] == "SOLVED":
                print(f"TAKEN {line} {json.dumps(answer.get('values'))}")
            continue
        if answer["outcome"] != "SOLVED":
            if any(abs(v) >= LARGEST for v in exact.values()):
                row[4] += 1
            else:
                row[3] += 1
                print(f"REFUSED {line} {answer['message']}")
            continue
        values = dict((name, value) for name, value, _ in answer.get("values", []))
        errors = [math.inf if abs(want) >= LARGEST else error(values.get(name), want, scale, 2 if name == "sse" else 1)
                  for name, want in exact.items()]
        worst = max(math.inf if e is None else e for e in errors)
        row[1] = max(row[1], worst)
        if worst > WRONG:
            row[2] += 1
            print(f"WRONG {line} {json.dumps(answer.get('values'))}")
    return table


def extreme_main(args):
    options, builds = {"--seed": SEED}, []
    while args:
        if args[0] in ("--extreme", "--seed"):
            options[args[0]], args = int(args[1]), args[2:]
        else:
            builds, args = builds + [args[0]], args[1:]
    count, seed = options["--extreme"], options["--seed"]
    cases = extreme_corpus(count, seed)
    for bin_dir in builds:
        table = measure_extreme(bin_dir, cases)
        print(f"{bin_dir}, seed {seed}: | procedure | count | worst | wrong | refused, a double the answer | "
              "rightly refused | not taken |")
        for key, (n, worst, wrong, refused, right, invalid) in sorted(table.items()):
            print(f"| {key} | {n} | {worst:.2g} | {wrong} | {refused} | {right} | {invalid} |")


def main():
    if "--extreme" in sys.argv:
        extreme_main(sys.argv[1:])
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--write":
        with open(sys.argv[2], "w") as out:
            for kind, inputs, exact, _ in corpus():
                out.write(json.dumps({"key": kind[0], "inputs": {k: text(v) for k, v in inputs.items()},
                                      "exact": {k: str(v) for k, v in exact.items()}}) + "\n")
        return
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cases = corpus()
    tables = [measure(bin_dir, cases) for bin_dir in sys.argv[1:]]
    header = "| procedure | start | outlier | alpha | count |" + "".join(
        f" worst {i + 1} | >1e-9 {i + 1} | refused {i + 1} |" for i in range(len(tables)))
    print("builds: " + ", ".join(f"{i + 1} = {b}" for i, b in enumerate(sys.argv[1:])))
    print(header)
    print("|" + "---|" * (5 + 3 * len(tables)))
    totals = [[0, 0] for _ in tables]
    for kind in tables[0]:
        row = f"| {kind[0]} | {kind[1]} | {kind[2]} | {kind[3]} | {tables[0][kind][0]} |"
        for i, table in enumerate(tables):
            _, worst, over, refused = table[kind]
            row += f" {worst:.2g} | {over} | {refused} |"
            totals[i][0] += over
            totals[i][1] += refused
        print(row)
    for i, (over, refused) in enumerate(totals):
        print(f"build {i + 1}: {over} requests over 1e-9, {refused} refused, of {len(cases)}")


if __name__ == "__main__":
    main()
