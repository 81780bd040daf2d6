#!/usr/bin/python3
"""Measures how close the smoothing and Kalman recursions come to their exact
values when their start or prior straddles the series' level: a start on the
level, a few steps off it, a whole number far below it, a guess far beyond
it, with priors from exact to diffuse.

Usage:
  straddling_corpus.py BIN_DIR            a summary per procedure and output
  straddling_corpus.py BIN_DIR OTHER_BIN  the same for both, and every answer
                                          that OTHER_BIN gives farther from the
                                          exact value than BIN_DIR

Exact values are rational arithmetic (fractions.Fraction) on the given
doubles, rounded once to the nearest double; the log-likelihood, rounded to
12 digits by the procedure, is compared at 60 digits. An answer's error is
counted in units of the last place of the exact value, and an answer is
"exact" when it is the nearest double. The requests are drawn with a fixed
seed, so the corpus is the same on every run.
"""
import json
import math
import os
import random
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden_kalman import (exact_constant_velocity, exact_local_level, exact_smoother,  # noqa: E402
                           exact_update)

LEVELS = [0.0, 1e6, 1e12, 1.6e15, -1902180000000000.0, -2.945809675e16]
STEPS = [0.25, 1.0, 4.0]


def exact_smoothing(x, alpha, beta, phi, l0, b0):
    """Holt's recursion with damping (beta None: simple smoothing), exactly."""
    a = Fraction(alpha)
    level = Fraction(l0)
    if beta is None:
        for v in x:
            level = level + a * (Fraction(v) - level)
        return {"forecast": level}
    b, p, trend = Fraction(beta), Fraction(phi), Fraction(b0)
    for v in x:
        f = level + p * trend
        new_level = a * Fraction(v) + (1 - a) * f
        trend = b * (new_level - level) + (1 - b) * p * trend
        level = new_level
    return {"forecast": level + p * trend, "level": level, "trend": trend}


def starts(rng, x):
    """Starts that straddle the series: on it, a few steps off, a whole
    number far below it, a guess far beyond it."""
    first, span = x[0], max(x) - min(x) or 1.0
    return [first, first + 3 * span, 0.0, 10.0, float(rng.randint(-1000, 1000)),
            first * 1.5 + 0.1 if first else 1e9, -first if first else -1e9]


def requests(rng):
    """(key, inputs, exact outputs) for each case."""
    for level in LEVELS:
        for step in STEPS:
            n = rng.choice([3, 12, 40])
            x = [level + step * rng.randint(-8, 8) for _ in range(n)]
            for start in starts(rng, x):
                for alpha in (1e-17, 1e-9, 0.001, 0.3):
                    yield ("simple_exponential_smoothing", {"x": x, "alpha": alpha, "l0": start},
                           exact_smoothing(x, alpha, None, None, start, None))
                    for beta, phi, key in ((0.5, 1.0, "holt_linear_trend"), (0.1, 0.9, "holt_damped_trend")):
                        b0 = rng.choice([0.0, 0.05229717504430284, step])
                        inputs = {"x": x, "alpha": alpha, "beta": beta, "l0": start, "b0": b0, "h": 1}
                        if key == "holt_damped_trend":
                            inputs["phi"] = phi
                        yield key, inputs, exact_smoothing(x, alpha, beta, phi, start, b0)
                for q, r, p0 in ((0.5, 2.0, 5.0), (0.5, 1e20, 5.0), (0.0, 1e-10, 1e6), (0.5, 2.0, 1e10),
                                 (0.5, 2.0, 1e100), (1e10, 1.0, 1e6)):
                    estimates, variances, _, ll, _ = exact_local_level(x, q, r, start, p0)
                    yield ("kalman_filter_local_level", {"x": x, "q": q, "r": r, "m0": start, "p0": p0},
                           {"estimate": estimates[-1], "variance": variances[-1], "log_likelihood": ll})
                    smoothed, _ = exact_smoother(x, q, r, start, p0)
                    yield ("rts_smoother_local_level", {"x": x, "q": q, "r": r, "m0": start, "p0": p0},
                           {"first": smoothed[0]})
                for dt, q, r, var0 in ((1.0, 0.1, 1e20, 10.0), (1.0, 1e10, 1.0, 1e6), (0.1, 0.1, 2.0, 1e10)):
                    exact = exact_constant_velocity(x, dt, q, r, start, 1.0, var0)
                    yield ("kalman_filter_constant_velocity",
                           {"x": x, "dt": dt, "q": q, "r": r, "p0": start, "v0": 1.0, "var0": var0},
                           {k: exact[k] for k in ("position", "velocity", "p11")})
                for p in (1e6, 1e20, 1e100):
                    z = x[-1]
                    mean, variance, _ = exact_update(start, p, z, 1e10)
                    yield ("kalman_update", {"m": start, "p": p, "z": z, "r": 1e10},
                           {"mean": mean, "variance": variance})
                    mean, variance, _ = exact_update(start, Fraction(p) + 1, z, 1e10)
                    yield ("kalman_step", {"m": start, "p": p, "z": z, "q": 1.0, "r": 1e10},
                           {"mean": mean, "variance": variance})


def text(value):
    return "[" + ", ".join(repr(float(v)) for v in value) + "]" if isinstance(value, list) else repr(value)


def solve(bin_dir, cases):
    lines = [json.dumps({"key": key, "inputs": {k: text(v) for k, v in inputs.items()}}) for key, inputs, _ in cases]
    done = subprocess.run([os.path.join(bin_dir, "nuvo-solve")], input="\n".join(lines) + "\n",
                          capture_output=True, text=True, check=True)
    return [json.loads(line) for line in done.stdout.splitlines()]


def ulps(ours, exact):
    """The error of `ours` in units of the last place of the exact value;
    None for an answer that is not a number."""
    if not isinstance(ours, (int, float)):
        return None
    if isinstance(exact, Fraction):
        return float(abs(Fraction(ours) - exact)) / math.ulp(float(exact))
    # A log-likelihood: rounded to 12 significant digits by the procedure.
    exact = float(exact)
    return abs(ours - exact) / (abs(exact) * 1e-12 or 5e-324)


def errors(answers, cases):
    """{(key, output): [error per case]}; an answer that is not SOLVED counts
    as an infinite error."""
    table = {}
    for answer, (key, _, exact) in zip(answers, cases):
        values = dict((name, value) for name, value, _ in answer.get("values", []))
        for name, want in exact.items():
            error = ulps(values.get(name), want) if answer["outcome"] == "SOLVED" else None
            table.setdefault((key, name), []).append(math.inf if error is None else error)
    return table


def summary(table):
    print("| procedure | output | cases | exact | within 4 ulp | worst (ulp) |")
    print("|---|---|---|---|---|---|")
    for (key, name), errs in sorted(table.items()):
        tolerance = 1.0 if name == "log_likelihood" else 0.5
        print(f"| {key} | {name} | {len(errs)} | {sum(e <= tolerance for e in errs)} | "
              f"{sum(e <= 4 for e in errs)} | {max(errs):.3g} |")


def main():
    cases = list(requests(random.Random(37)))
    first = errors(solve(sys.argv[1], cases), cases)
    summary(first)
    if len(sys.argv) < 3:
        return
    second = errors(solve(sys.argv[2], cases), cases)
    print()
    summary(second)
    worse = [(key, name, i, a, b) for (key, name), errs in first.items()
             for i, (a, b) in enumerate(zip(errs, second[(key, name)])) if b > max(a, 0.5)]
    print(f"\n{len(worse)} answers farther from the exact value in {sys.argv[2]}")
    for key, name, i, a, b in worse[:40]:
        print(f"  {key} {name} case {i}: {a:.3g} -> {b:.3g} ulp")


if __name__ == "__main__":
    main()
