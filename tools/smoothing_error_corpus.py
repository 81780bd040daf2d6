#!/usr/bin/python3
"""Measures the smoothing recursions against their exact values, per kind of
request: procedure x start kind (near, far, across zero, one step off) x with
or without one outlier x parameter range (alpha tiny, small, ordinary); then
procedure x series kind (alpha 1 on values of mixed scales, two outliers of
opposite sign anywhere, values on two scales far apart: 1e-300 beside 1e150)
x parameter range (the three and alpha 1), drawn with a seed of their own;
then the edges of the ladder (EDGE_KINDS): alpha, beta or phi at 2^-1074 or
1e-17, outputs whose digits cancellation leaves at exactly 0 (alpha 1 after
opposite outliers), and cancelling outliers near the end of series of 4,096
to 20,000 values (dyadic parameters, so that the exact values stay small).
Each build's totals count outputs over 1e-12 and over 1e-9 of their own
exact value (below the normal range, more than a spacing off it), outputs
farther than the plain recursion, and refusals.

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
measured on the data's scale); the nearest double has no error. An answer
off by more than 1e-9 of the exact value itself and farther from it than
the plain recursion's (each procedure's specified operations on doubles, run
here in Python's floats) counts apart, output by output: where an exact
value lies below the data's scale, only this tells an answer that lost it. A
request that is not SOLVED is a refusal, counted only where a double is the
answer: a refusal is right where an exact output lies past the double range,
or, in the extreme corpus, where the request is not one the procedure takes
(a default trend past the range, too few values). The corpus is drawn with
a fixed seed, so it is the same on every run.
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
SERIES_KINDS = ["alpha 1 on mixed scales", "two outliers of opposite sign", "two scales far apart"]
ALPHA_ONE = "one"
MIXED_SCALES = [1e-300, 1e-307, 1e-159, 1.0, 1e150]
EDGE_KINDS = ["parameters at 2^-1074 and 1e-17", "lost to exactly 0", "cancelling outliers at the end of a long series"]
EDGE_PARAMETERS = [5e-324, 1e-17]
DYADIC = [0.125, 0.25, 0.5, 0.75, 1.0]
PER_EDGE = 40
PER_LONG_EDGE = 6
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


def draw_series_of_kind(rng, kind):
    """A series of one of SERIES_KINDS."""
    n = rng.randint(3, 16)
    if kind == "alpha 1 on mixed scales":
        return [rng.choice(MIXED_SCALES) * round(rng.uniform(-3, 3), 2) for _ in range(n)]
    if kind == "two scales far apart":
        return [rng.choice([1e-300, 1e150]) * round(rng.uniform(-3, 3), 2) for _ in range(n)]
    x = draw_series(rng, rng.choice(LEVELS), False)
    spread = (max(x) - min(x)) or abs(x[0]) * 1e-3 or 1.0
    size = spread * rng.choice([1e3, 3e6, 1e9, 1e150])
    high, low = rng.sample(range(len(x)), 2)
    x[high], x[low] = x[0] + size, x[0] - size
    return x


def draw_request(rng, key, start_kind, outlier, alpha_range):
    level = rng.choice(LEVELS)
    x = draw_series(rng, level, outlier == "one outlier")
    alpha = log_uniform(rng, *RANGES[alpha_range])
    return complete_request(rng, key, start_kind, x, alpha)


def draw_request_of_kind(rng, key, series_kind, alpha_range):
    x = draw_series_of_kind(rng, series_kind)
    alpha = 1.0 if alpha_range == ALPHA_ONE else log_uniform(rng, *RANGES[alpha_range])
    return complete_request(rng, key, rng.choice(["near", "one step off"]), x, alpha)


def complete_request(rng, key, start_kind, x, alpha):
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
    rng = random.Random(SEED + 1)
    for key in PROCEDURES:
        for series_kind in SERIES_KINDS:
            ranges = [ALPHA_ONE] if series_kind == "alpha 1 on mixed scales" else list(RANGES) + [ALPHA_ONE]
            for alpha_range in ranges:
                for _ in range(PER_KIND):
                    inputs = draw_request_of_kind(rng, key, series_kind, alpha_range)
                    scale = max(abs(v) for v in inputs.get("x", [inputs.get("l", 0.0), inputs.get("y", 0.0)]))
                    cases.append(((key, series_kind, "-", alpha_range), inputs, exact_smoothing(key, inputs), scale))
    return cases + edge_cases()


def draw_edge_request(rng, key, kind):
    """A request of one of EDGE_KINDS."""
    if kind == "parameters at 2^-1074 and 1e-17":
        inputs = complete_request(rng, key, rng.choice(STARTS), draw_series(rng, rng.choice(LEVELS), rng.random() < 0.5),
                                  rng.choice(EDGE_PARAMETERS + [log_uniform(rng, 0.05, 1.0)]))
        for name in ("beta", "phi"):
            if name in inputs and rng.random() < 0.5:
                inputs[name] = rng.choice(EDGE_PARAMETERS)
        return inputs
    if kind == "lost to exactly 0":
        # Opposite outliers, then small values whose trend is their own.
        size = rng.choice([1e135, 1e150, 5.9e135])
        x = [round(rng.uniform(-2, 2), 2) for _ in range(rng.randint(1, 4))] + [size, -size * rng.choice([0.25, 1.0])]
        x += [round(rng.uniform(-2, 2), 2) for _ in range(rng.randint(1, 4))]
        if key == "holt_update":
            # beta (y - l) + (1 - beta) b cancels to beta y.
            return {"l": size, "b": size, "y": x[-1], "alpha": 1.0, "beta": 0.5, "h": rng.choice([1, 4])}
        inputs = {"x": x, "alpha": 1.0}
        if key != "simple_exponential_smoothing":
            inputs["beta"] = rng.choice(DYADIC)
        if key == "holt_damped_trend":
            inputs["phi"] = rng.choice([0.5, 0.75])
        return inputs
    n = rng.randint(4096, 20000)
    x = [float(100 + (t * 7919) % 13 - 6) for t in range(n)]
    size = rng.choice([1e9, 1e150])
    at = n - rng.randint(3, 8)
    x[at], x[at + 1] = size, -size * rng.choice([0.25, 1.0])
    inputs = {"x": x, "alpha": rng.choice(DYADIC)}
    if key == "holt_update":
        return {"l": x[-2], "b": x[-1] - x[-2], "y": x[-1], "alpha": inputs["alpha"], "beta": rng.choice(DYADIC)}
    if key != "simple_exponential_smoothing":
        inputs |= {"beta": rng.choice(DYADIC), "h": rng.choice([1, 4])}
    if key == "holt_damped_trend":
        inputs["phi"] = rng.choice([0.5, 0.75, 1.0])
    return inputs


def edge_cases():
    rng = random.Random(SEED + 2)
    cases = []
    for key in PROCEDURES:
        for kind in EDGE_KINDS:
            for _ in range(PER_LONG_EDGE if kind.startswith("cancelling") else PER_EDGE):
                inputs = draw_edge_request(rng, key, kind)
                scale = max(abs(v) for v in inputs.get("x", [inputs.get("l", 0.0), inputs.get("y", 0.0)]))
                cases.append(((key, kind, "-", "-"), inputs, exact_smoothing(key, inputs), scale))
    return cases


def own_error(ours, exact):
    """An output's error relative to its own exact value: 0 for its nearest
    double, or below the normal range within a spacing of it."""
    if not isinstance(ours, (int, float)) or not math.isfinite(ours):
        return math.inf
    if ours == float(exact):
        return 0.0
    off = abs(Fraction(ours) - exact)
    if abs(exact) < Fraction(2) ** -1022 and off <= Fraction(2) ** -1074:
        return 0.0
    return float(off / abs(exact)) if exact else math.inf


def plain_smoothing(key, inputs):
    """The outputs of the procedure's specified operations on doubles, in
    their order; None past the double range."""
    a = inputs["alpha"]
    try:
        if key == "exponential_smoothing_update":
            return {"forecast": inputs["F"] + a * (inputs["A"] - inputs["F"]), "error": inputs["A"] - inputs["F"]}
        x = inputs.get("x", [])
        if key == "simple_exponential_smoothing":
            level, sse = inputs.get("l0", x[0]), 0.0
            for v in x:
                e = v - level
                sse = sse + e ** 2
                level = level + a * (v - level)
            return {"forecast": level, "sse": sse}
        b, h = inputs["beta"], int(inputs.get("h", 1))
        if key == "holt_update":
            level, trend = inputs["l"], inputs["b"]
            new_level = a * inputs["y"] + (1 - a) * (level + trend)
            new_trend = b * (new_level - level) + (1 - b) * trend
            return {"level": new_level, "trend": new_trend, "forecast": new_level + h * new_trend}
        phi = inputs.get("phi", 1.0)
        level, trend, sse = inputs.get("l0", x[0]), inputs.get("b0", x[1] - x[0]), 0.0
        for v in x:
            f = level + phi * trend
            sse = sse + (v - f) ** 2
            new_level = a * v + (1 - a) * f
            trend = b * (new_level - level) + ((1 - b) * phi) * trend
            level = new_level
        damping = math.fsum(phi ** i for i in range(1, h + 1))
        return {"forecast": level + damping * trend, "level": level, "trend": trend, "sse": sse}
    except OverflowError:
        return None


def farther_than_plain(values, exact, plain):
    """Whether an output is off by more than WRONG of its exact value and
    farther from it than the plain recursion's."""
    if plain is None:
        return False
    for name, want in exact.items():
        ours, theirs = values.get(name), plain.get(name)
        if not isinstance(ours, (int, float)) or not math.isfinite(ours) or not math.isfinite(theirs):
            continue
        off = abs(Fraction(ours) - want)
        if ours != float(want) and off > WRONG * abs(want) and off > abs(Fraction(theirs) - want):
            return True
    return False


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
    """{kind: (count, worst error, over 1e-9, refusals where a double is the
    answer, farther than plain)}, and the outputs' totals: over 1e-12 and
    over 1e-9 of their own value, farther than the plain recursion"""
    table = {}
    outputs = [0, 0, 0]
    for answer, (kind, inputs, exact, scale) in zip(solve(bin_dir, cases), cases):
        count, worst, over, refused, farther = table.get(kind, (0, 0.0, 0, 0, 0))
        count += 1
        if answer.get("outcome") != "SOLVED":
            # Only where a double is the answer: an exact output past the
            # range is rightly refused.
            refused += all(abs(want) < LARGEST for want in exact.values())
        else:
            values = dict((name, value) for name, value, _ in answer.get("values", []))
            errors = [error(values.get(name), want, scale, 2 if name == "sse" else 1) for name, want in exact.items()]
            worst_here = max(math.inf if e is None else e for e in errors)
            worst = max(worst, worst_here)
            over += worst_here > 1e-9
            plain = plain_smoothing(kind[0], inputs)
            farther += farther_than_plain(values, exact, plain)
            for name, want in exact.items():
                own = own_error(values.get(name), want)
                outputs[0] += own > 1e-12
                outputs[1] += own > 1e-9
                outputs[2] += farther_than_plain({name: values.get(name)}, {name: want}, plain)
        table[kind] = (count, worst, over, refused, farther)
    return table, outputs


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
    measured = [measure(bin_dir, cases) for bin_dir in sys.argv[1:]]
    tables = [table for table, _ in measured]
    header = "| procedure | start or series | outlier | alpha | count |" + "".join(
        f" worst {i + 1} | >1e-9 {i + 1} | refused {i + 1} | farther than plain {i + 1} |"
        for i in range(len(tables)))
    print("builds: " + ", ".join(f"{i + 1} = {b}" for i, b in enumerate(sys.argv[1:])))
    print(header)
    print("|" + "---|" * (5 + 4 * len(tables)))
    totals = [[0, 0, 0] for _ in tables]
    for kind in tables[0]:
        row = f"| {kind[0]} | {kind[1]} | {kind[2]} | {kind[3]} | {tables[0][kind][0]} |"
        for i, table in enumerate(tables):
            _, worst, over, refused, farther = table[kind]
            row += f" {worst:.2g} | {over} | {refused} | {farther} |"
            totals[i][0] += over
            totals[i][1] += refused
            totals[i][2] += farther
        print(row)
    for i, (over, refused, farther) in enumerate(totals):
        own12, own9, outputs_farther = measured[i][1]
        print(f"build {i + 1}: {over} requests over 1e-9, {refused} refused, {farther} farther than the plain "
              f"recursion, of {len(cases)}; outputs over 1e-12 of their own value {own12}, over 1e-9 {own9}, "
              f"farther than the plain recursion {outputs_farther}")


if __name__ == "__main__":
    main()
