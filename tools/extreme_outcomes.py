#!/usr/bin/python3
"""Sends seeded requests with every parameter drawn over the whole float range
(subnormals, 1.7e308, starts far off, one outlier) to the smoothing and Kalman
procedures, and counts the outcomes by procedure: a crash or a failed
self-check is a fault whatever the input, and a request one build answers
and another refuses is worth a look (an answer the doubles can hold is to be
given, not refused).

Usage (from the repository root, with the system CPython):
  extreme_outcomes.py SEED N BIN_DIR              the outcomes of N requests
  extreme_outcomes.py SEED N BIN_DIR OTHER_BIN    both, and every request
                                                  the first answers and the
                                                  second does not (as JSON
                                                  lines, to check by hand)
"""
import collections
import json
import random
import subprocess
import sys

MAGNITUDES = [0.0, 5e-324, 1e-310, 1e-300, 1e-200, 1e-37, 1e-17, 1e-10, 1e-6, 0.001, 0.5, 1.0, 2.0, 10.0,
              1e6, 1e10, 1e20, 1e100, 1e200, 1e300, 1.7e308]
FRACTIONS = [0.0, 5e-324, 1e-300, 1e-17, 1e-12, 1e-6, 0.1, 0.3, 0.5, 0.9, 1 - 1e-12, 1 - 2 ** -53, 1.0]
KEYS = ["simple_exponential_smoothing", "holt_linear_trend", "holt_damped_trend", "holt_update",
        "exponential_smoothing_update", "kalman_update", "kalman_step", "kalman_steady_state_gain",
        "kalman_steady_state_constant_velocity", "kalman_filter_constant_velocity", "kalman_filter_local_level",
        "rts_smoother_local_level"]
LARGEST = 1.7e308


def capped(v):
    return max(-LARGEST, min(LARGEST, v))


class Draw:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def magnitude(self):
        return self.rng.choice(MAGNITUDES) * self.rng.choice([1, 1.37, 3.1, 0.999])

    def signed(self, v):
        return v if self.rng.random() < 0.7 else -v

    def fraction(self):
        return self.rng.choice(FRACTIONS)

    def series(self):
        rng = self.rng
        n = rng.choice([1, 2, 3, 5, 12, 40, 200])
        level = self.signed(self.magnitude())
        step = abs(level) * rng.choice([1e-15, 1e-12, 1e-6, 1e-2, 1.0, 10.0]) or rng.choice([1.0, 1e-300, 1e300])
        x, v = [], level
        for _ in range(n):
            v = capped(v + rng.gauss(0.1 * step if rng.random() < 0.5 else 0, step))
            x.append(float(f"{v:.15g}"))
        if rng.random() < 0.3:
            x[rng.randrange(n)] = capped(x[rng.randrange(n)] + self.signed(step * rng.choice([1e3, 1e9, 1e300])))
        return x

    def request(self):
        rng = self.rng
        key = rng.choice(KEYS)
        x = self.series()
        xs = ", ".join(repr(t) for t in x)
        text = lambda v: repr(float(capped(v)))
        start = lambda: text(rng.choice([x[0], self.signed(self.magnitude()), x[-1] * rng.choice([1, 1.5, -1])]))
        positive = lambda: text(self.magnitude() or 1.0)
        h = str(rng.choice([1, 2, 15, 1000]))
        if key == "simple_exponential_smoothing":
            inputs = {"x": xs, "alpha": text(self.fraction())} | ({"l0": start()} if rng.random() < 0.5 else {})
        elif key in ("holt_linear_trend", "holt_damped_trend"):
            inputs = {"x": xs, "alpha": text(self.fraction()), "beta": text(self.fraction())}
            if key == "holt_damped_trend":
                inputs["phi"] = text(self.fraction())
            if rng.random() < 0.5:
                inputs |= {"l0": start(), "b0": text(self.signed(self.magnitude()))}
            if rng.random() < 0.5:
                inputs["h"] = h
        elif key == "holt_update":
            inputs = {"l": start(), "b": text(self.signed(self.magnitude())), "y": start(),
                      "alpha": text(self.fraction()), "beta": text(self.fraction()), "h": h}
        elif key == "exponential_smoothing_update":
            inputs = {"F": start(), "A": start(), "alpha": text(self.fraction())}
        elif key == "kalman_update":
            inputs = {"m": start(), "p": text(self.magnitude()), "z": start(), "r": positive()}
        elif key == "kalman_step":
            inputs = {"m": start(), "p": text(self.magnitude()), "z": start(), "q": text(self.magnitude()),
                      "r": positive()}
        elif key == "kalman_steady_state_gain":
            inputs = {"q": text(self.magnitude()), "r": positive()}
        elif key == "kalman_steady_state_constant_velocity":
            inputs = {"dt": positive(), "q": text(self.magnitude()), "r": positive()}
        elif key == "kalman_filter_constant_velocity":
            inputs = {"x": xs, "dt": positive(), "q": text(self.magnitude()), "r": positive(), "p0": start(),
                      "v0": text(self.signed(self.magnitude())), "var0": text(self.magnitude())}
        else:
            inputs = {"x": xs, "q": text(self.magnitude()), "r": positive(), "m0": start(),
                      "p0": text(self.magnitude())}
        return {"key": key, "inputs": inputs}


def solve(bin_dir, requests):
    text = "".join(json.dumps(r) + "\n" for r in requests)
    out = subprocess.run([bin_dir + "/nuvo-solve"], input=text, capture_output=True, text=True, check=True)
    return [json.loads(line) for line in out.stdout.splitlines()]


def main():
    seed, count, builds = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:5]
    draw = Draw(seed)
    requests = [draw.request() for _ in range(count)]
    answers = [solve(b, requests) for b in builds]
    for b, a in zip(builds, answers):
        outcomes = collections.Counter((r["key"], o["outcome"]) for r, o in zip(requests, a))
        print(f"{b}:")
        for (key, outcome), n in sorted(outcomes.items()):
            print(f"  {n:6d} {key} {outcome}")
        for r, o in zip(requests, a):
            if o["outcome"] not in ("SOLVED", "INVALID_INPUT"):
                print(f"  FAULT {json.dumps(r)[:300]}: {o['outcome']} {o['message'][:120]}")
    if len(answers) == 2:
        for r, first, second in zip(requests, *answers):
            if first["outcome"] == "SOLVED" and second["outcome"] != "SOLVED":
                print(json.dumps({"request": r, "first": first["values"], "second": second["message"]}))


if __name__ == "__main__":
    main()
