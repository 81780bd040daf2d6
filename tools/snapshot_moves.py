#!/usr/bin/python3
"""Compares two answer snapshots (answer_snapshot.py) and measures every
moved output of the smoothing and Kalman recursions against its exact value.

Usage: snapshot_moves.py OLD_SNAPSHOT NEW_SNAPSHOT

Exact values follow each recursion in rational arithmetic on the given
doubles (smoothing_error_corpus.py, golden_kalman.py). For each moved output
it prints the key, the output, both answers' distance from the exact value
relative to it (0 within half the smallest subnormal) and the move itself
relative to it; then the count of moved outputs and the largest move and
distance. It fails (exit 1) on any other difference: a changed outcome or
message, an answer of another procedure that moved at all, an output that
moved past 1e-12 of its exact value where it was within it, or one that
could not be measured.
"""
import ast
import json
import math
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden_kalman import (exact_constant_velocity, exact_constant_velocity_steady_state,  # noqa: E402
                           exact_local_level, exact_local_level_steady_state, exact_smoother, exact_update)
from smoothing_error_corpus import exact_smoothing  # noqa: E402

TOLERANCE = 1e-12
# The log-likelihood is answered to 12 significant digits.
LOG_LIKELIHOOD_TOLERANCE = 1e-11
SUBNORMAL_HALF = Fraction(2) ** -1075


def relative_error(ours, exact):
    if not isinstance(ours, (int, float)) or not math.isfinite(ours):
        return math.inf
    gap = abs(Fraction(ours) - exact)
    if gap <= SUBNORMAL_HALF:
        return 0.0
    return float(gap / abs(exact)) if exact else math.inf


def exact_outputs(key, g):
    """The exact value of every output a procedure answers, by name."""
    if key in ("simple_exponential_smoothing", "holt_linear_trend", "holt_damped_trend", "holt_update",
               "exponential_smoothing_update"):
        return exact_smoothing(key, g)
    if key == "ses_best_alpha":
        return exact_smoothing("simple_exponential_smoothing", g)
    if key in ("kalman_update", "kalman_step"):
        prior = Fraction(g["p"]) + Fraction(g.get("q", 0.0))
        mean, variance, gain = exact_update(g["m"], prior, g["z"], g["r"])
        return {"mean": mean, "variance": variance, "gain": gain, "prior_variance": prior}
    if key == "kalman_filter_local_level":
        est, var, gain, ll, _ = exact_local_level(g["x"], g["q"], g["r"], g["m0"], g["p0"])
        return {"estimate": est[-1], "estimates": est, "variance": var[-1], "gain": gain,
                "log_likelihood": Fraction(ll)}
    if key == "rts_smoother_local_level":
        xs, ps = exact_smoother(g["x"], g["q"], g["r"], g["m0"], g["p0"])
        return {"smoothed": xs, "first": xs[0], "first_variance": ps[0]}
    if key == "kalman_filter_constant_velocity":
        return exact_constant_velocity(g["x"], g["dt"], g["q"], g["r"], g["p0"], g["v0"], g["var0"])
    if key == "kalman_steady_state_gain":
        return {k: Fraction(v) for k, v in exact_local_level_steady_state(g["q"], g["r"]).items()}
    if key == "kalman_steady_state_constant_velocity":
        return {k: Fraction(v) for k, v in exact_constant_velocity_steady_state(g["dt"], g["q"], g["r"]).items()}
    return None


def as_number(value):
    value = ast.literal_eval(value) if isinstance(value, str) else value
    return [float(v) for v in value] if isinstance(value, (list, tuple)) else float(value)


def request_of(question, answer):
    """(key, the inputs as doubles with the answer's own defaults) of a pair."""
    if question.startswith("{"):
        request = json.loads(question)
    else:
        request = answer.get("request") or {}
        answer = answer.get("answer") or {}
    if "key" not in request:
        return None, None
    inputs = {k: as_number(v) for k, v in request["inputs"].items()}
    for name, value in answer.get("si", []):
        inputs.setdefault(name, as_number(value))
    # The best constant's recursion is simple smoothing's at the chosen alpha.
    values = dict((name, value) for name, value, _ in answer.get("values", []))
    if request["key"] == "ses_best_alpha":
        inputs["alpha"] = values["alpha"]
    return request["key"], inputs


def solved_values(answer):
    inner = answer.get("answer", answer)
    return inner.get("outcome"), inner.get("message"), {n: v for n, v, _ in inner.get("values", [])}


def pairs(path):
    lines = open(path).read().splitlines()
    return [(lines[i], json.loads(lines[i + 1])) for i in range(0, len(lines), 2)]


def main():
    old, new = pairs(sys.argv[1]), pairs(sys.argv[2])
    if [q for q, _ in old] != [q for q, _ in new]:
        sys.exit("the snapshots ask different questions")
    faults, moved, largest_move, largest_error = [], 0, 0.0, 0.0
    for (question, before), (_, after) in zip(old, new):
        if before == after:
            continue
        key, inputs = request_of(question, after)
        old_outcome, old_message, old_values = solved_values(before)
        new_outcome, new_message, new_values = solved_values(after)
        if (old_outcome, old_message) != (new_outcome, new_message) or old_values.keys() != new_values.keys():
            faults.append(f"outcome changed: {question[:160]}")
            continue
        exact = exact_outputs(key, inputs) if key else None
        if exact is None:
            faults.append(f"{key or 'a question'} moved: {question[:160]}")
            continue
        for name, value in new_values.items():
            if value == old_values[name]:
                continue
            if name not in exact:
                faults.append(f"{key} {name} moved and has no exact value: {question[:160]}")
                continue
            olds = old_values[name] if isinstance(value, list) else [old_values[name]]
            news = value if isinstance(value, list) else [value]
            exacts = exact[name] if isinstance(value, list) else [exact[name]]
            tolerance = LOG_LIKELIHOOD_TOLERANCE if name == "log_likelihood" else TOLERANCE
            for i, (o, n, e) in enumerate(zip(olds, news, exacts)):
                if o == n:
                    continue
                moved += 1
                before_error, after_error = relative_error(o, e), relative_error(n, e)
                move = relative_error(n, Fraction(o)) if e == 0 else float(abs(Fraction(n) - Fraction(o)) / abs(e))
                largest_move, largest_error = max(largest_move, move), max(largest_error, after_error)
                place = f"{name}[{i}]" if isinstance(value, list) else name
                print(f"{key} {place}: {o!r} -> {n!r}, from exact {before_error:.3g} -> {after_error:.3g}, "
                      f"move {move:.3g}")
                if after_error > tolerance and after_error > before_error:
                    faults.append(f"{key} {place} moved past {tolerance:g} of its exact value: {question[:160]}")
    print(f"{moved} outputs moved; the largest move {largest_move:.3g} and the largest distance after "
          f"{largest_error:.3g} of the exact value")
    for fault in faults:
        print("FAULT", fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
