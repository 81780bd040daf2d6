#!/usr/bin/python3
"""Measures whether each procedure that takes a series gives the same digits
for that series written in another unit or standing on another level.

Usage:
  units_and_levels.py BIN_DIR > table.md
      runs BIN_DIR/nuvo-solve (one process) and prints a markdown table
  units_and_levels.py --series-from macrodata.csv
      writes the committed series file from the macro data set's CSV (the
      one statsmodels ships as statsmodels/datasets/macrodata)
  units_and_levels.py --check
      exits non-zero, naming each, when a key of NUMBER_ROLES names no
      procedure of the pack or a symbol no number input of its procedure

The real series (203 quarterly values of real GDP) is written in units
x1e-300 .. x1e300; a series of small integers stands on levels 0 .. 2^52,
and so does the same series with one outlier.
Other number inputs move with it as they mean (an initial level with the
series, a variance with the square of its unit). How each output moves is
read from two exact runs: the real series times 2 (ratio 1: invariant, 2 or
4: the unit's first or second power) and the integers plus 1024 (unchanged:
invariant, plus 1024: moves with the level). Outputs that do neither (logs,
growth on a shifted series) are not compared.

A cell is "same" when every compared output equals the plain run's (x1,
level 0) to 1e-9 relative, "differs R output" with the worst relative
difference R, "refused" (the sentences are listed under the table),
"error" for an internal error, "n/a" when an input in the new unit leaves
the double range.
"""
import csv
import json
import math
import pathlib
import subprocess
import sys
from fractions import Fraction

from answer_snapshot import structured_request
from pack_texts import ROOT, load_pack

SERIES_FILE = ROOT / "time-series" / "tests" / "data" / "units_and_levels" / "series.jsonl"

UNIT_EXPONENTS = [-300, -150, -6, 0, 9, 12, 150, 300]  # the unit is 10^e
# One value far from the rest, which widens the range but not the steps: at
# levels up to about 1e13 the range no longer says that the level dominates.
# An integer, so that the series is exact on every level below 2^52.
OUTLIER = 140898959
LEVELS = [0, 10**6, 10**9, 10**12, 10**15, 2**52]
TOLERANCE = 1e-9

# The inputs that hold the series.
SERIES_SYMBOLS = {"x", "y", "f", "y_train"}

# Number inputs that move with the series: LEVEL like its values, UNIT and
# UNIT2 with the first and second power of its unit; ar_forecast's constant
# c = mu (1 - sum phi) moves with both.
LEVEL, UNIT, UNIT2, AR_CONSTANT = "level", "unit", "unit2", "ar constant"
NUMBER_ROLES = {
    "ar_forecast": {"c": AR_CONSTANT},
    "holt_damped_trend": {"l0": LEVEL, "b0": UNIT},
    "holt_linear_trend": {"l0": LEVEL, "b0": UNIT},
    "kalman_filter_constant_velocity": {"q": UNIT2, "r": UNIT2, "p0": LEVEL, "v0": UNIT, "var0": UNIT2},
    "kalman_filter_local_level": {"q": UNIT2, "r": UNIT2, "m0": LEVEL, "p0": UNIT2},
    "rts_smoother_local_level": {"q": UNIT2, "r": UNIT2, "m0": LEVEL, "p0": UNIT2},
    "penalised_change_points": {"penalty": UNIT2},
    "simple_exponential_smoothing": {"l0": LEVEL},
    "tabular_cusum": {"mu0": LEVEL, "k": UNIT, "h": UNIT},
}


def role_problems(pack):
    """A sentence for each key of NUMBER_ROLES that names no procedure and
    each symbol that names no number input of its procedure: such a role
    would quietly leave its input where it was."""
    number_inputs = {p["key"]: {i["symbol"] for i in p["inputs"] if i["type"] == "number"}
                     for p in pack["procedures"]}
    problems = []
    for key, roles in NUMBER_ROLES.items():
        if key not in number_inputs:
            problems.append(f"NUMBER_ROLES: {key} names no procedure")
            continue
        problems += [f"NUMBER_ROLES: {key} has no number input {symbol}"
                     for symbol in roles if symbol not in number_inputs[key]]
    return problems


# ---- the series ----

def write_series(csv_path):
    with open(csv_path, newline="") as f:
        realgdp = [row["realgdp"] for row in csv.DictReader(f)]
    # The digits of pi without the zeros: positive, so that multiplicative
    # procedures take them on level 0 too.
    digits = "31415926535897932384626433832795028841971693993751"
    small = [int(d) for d in digits if d != "0"][:40]
    SERIES_FILE.parent.mkdir(parents=True, exist_ok=True)
    with open(SERIES_FILE, "w") as out:
        out.write(json.dumps({"name": "realgdp", "source": "US real GDP, quarterly 1959Q1-2009Q3, macro data set",
                              "values": [json.loads(v) for v in realgdp]}) + "\n")
        out.write(json.dumps({"name": "small_integers", "source": "the digits of pi without zeros",
                              "values": small}) + "\n")
        out.write(json.dumps({"name": "outlier_integers", "source": "the same digits, the first one an outlier",
                              "values": [OUTLIER] + small[1:]}) + "\n")


def load_series():
    rows = {}
    for line in SERIES_FILE.read_text().splitlines():
        row = json.loads(line)
        rows[row["name"]] = [Fraction(str(v)) for v in row["values"]]
    return rows["realgdp"], rows["small_integers"], rows["outlier_integers"]


# ---- requests ----

def layout(key, inputs, s):
    """The procedure's series inputs cut from the exact series s."""
    if "y_train" in inputs:
        half = len(s) // 2
        return {"y_train": s[:half], "y": s[half + 1:], "f": s[half:-1]}
    if "f" in inputs:  # a naive forecast: each value forecast by the one before
        return {"y": s[1:], "f": s[:-1]}
    if "x" in inputs and "y" in inputs:
        return {"x": s[:-1], "y": s[1:]}
    if "t" in inputs:
        return {"t": [Fraction(t + 1) for t in range(len(s))], "y": s}
    return {"x": s}


def number_text(v):
    """The double nearest the exact v, or None when it leaves the range."""
    try:
        d = float(v)
    except OverflowError:
        return None
    if v != 0 and (d == 0 or abs(d) < 2.2250738585072014e-308):
        return None
    return repr(d)


def moved(key, inputs, symbol, value, unit, level):
    """A documented number input in the series' new unit and level."""
    role = NUMBER_ROLES.get(key, {}).get(symbol)
    if role is None:
        return None
    v = Fraction(value)
    if role == LEVEL:
        return v * unit + level
    if role == UNIT:
        return v * unit
    if role == UNIT2:
        return v * unit * unit
    phi = [Fraction(p.strip()) for p in inputs["phi"].strip("[]").split(",")]
    return v * unit + level * (1 - sum(phi))


def request(key, inputs, s, unit, level):
    """The request on unit * s + level, or None when an input leaves the range."""
    out = {}
    for symbol, values in layout(key, inputs, s).items():
        if symbol in SERIES_SYMBOLS:
            values = [v * unit + level for v in values]
        texts = [number_text(v) for v in values]
        if None in texts:
            return None
        out[symbol] = "[" + ", ".join(texts) + "]"
    for symbol, text in inputs.items():
        if symbol in out:
            continue
        v = moved(key, inputs, symbol, text, unit, level)
        if v is None:
            out[symbol] = text
        else:
            out[symbol] = number_text(v)
            if out[symbol] is None:
                return None
    return {"key": key, "inputs": out}


def series_procedures(pack):
    """(key, documented inputs) of every procedure with a series input."""
    for procedure in pack["procedures"]:
        if any(i["type"] == "vector" and i["symbol"] in SERIES_SYMBOLS for i in procedure["inputs"]):
            example = structured_request(procedure["structured_example"])
            yield procedure["key"], example["inputs"]


# ---- how each output moves ----

def flat(value):
    return value if isinstance(value, list) else [value]


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def unit_power(plain, doubled):
    """0, 1 or 2 for an output the unit multiplies by its power; None otherwise."""
    a, b = flat(plain), flat(doubled)
    if len(a) != len(b):
        return None
    for power in (0, 1, 2):
        if all(x == y if not (is_number(x) and is_number(y)) else
               (x == 0 and y == 0) or (x != 0 and abs(y / x / 2**power - 1) <= TOLERANCE)
               for x, y in zip(a, b)):
            return power
    return None


def level_move(plain, shifted, shift):
    """False for an output the level leaves alone, True for one it moves; None otherwise."""
    a, b = flat(plain), flat(shifted)
    if len(a) != len(b):
        return None
    scale = max([abs(x) for x in a if is_number(x)] + [1.0])
    if all(x == y if not (is_number(x) and is_number(y)) else abs(y - x) <= TOLERANCE * scale for x, y in zip(a, b)):
        return False
    if all(is_number(x) and is_number(y) and abs(y - shift - x) <= TOLERANCE * scale for x, y in zip(a, b)):
        return True
    return None


def ulp(d):
    return math.ulp(d) if math.isfinite(d) else 0.0


def past_range(v):
    return v != 0 and not 2.2250738585072014e-308 <= abs(v) <= sys.float_info.max


def difference(plain, got, factor, level):
    """The relative difference of got from factor * plain + level, less one
    unit in the last place of got (the level's own rounding), and whether
    that expected value lies past the double range."""
    a, b = flat(plain), flat(got)
    if len(a) != len(b):
        return math.inf, False
    if not all(is_number(x) for x in a):
        return (0.0 if a == b else math.inf), False
    expected = [Fraction(x) * factor + level for x in a]
    beyond = any(past_range(v) for v in expected)
    if not all(is_number(y) and math.isfinite(y) for y in b):
        return math.inf, beyond
    scale = max(abs(Fraction(x) * factor) for x in a)
    worst = Fraction(0)
    for e, y in zip(expected, b):
        off = abs(Fraction(y) - e) - Fraction(ulp(y) if level else 0)
        if off > 0:
            worst = max(worst, off / scale if scale else Fraction(1))
    return float(worst), beyond


# ---- running ----

def solve_lines(program, lines):
    done = subprocess.run([program], input="\n".join(lines) + "\n", capture_output=True, text=True)
    answers = [json.loads(line) for line in done.stdout.splitlines()]
    return answers if done.returncode == 0 and len(answers) == len(lines) else None


def solve_all(bin_dir, requests):
    """The answers of one nuvo-solve run; should it die on a request, each
    request is run alone and the one that kills it answers as an error."""
    program = str(bin_dir / "nuvo-solve")
    lines = [json.dumps(r) for r in requests]
    answers = solve_lines(program, lines)
    if answers is not None:
        return answers
    died = {"outcome": "INTERNAL_ERROR", "message": "nuvo-solve died on this request"}
    return [(solve_lines(program, [line]) or [died])[0] for line in lines]


def outputs(answer):
    return {name: value for name, value, *_ in answer.get("values", [])}


def cell(plain, answer, rules, factor, level, by_level, refusals):
    """The cell of one case and the refusal sentences it adds."""
    if answer is None:
        return "n/a"
    if answer["outcome"] != "SOLVED":
        error = answer["outcome"] == "INTERNAL_ERROR"
        sentence = answer["message"] if answer["outcome"] == "INVALID_INPUT" else answer["outcome"] + ": " + answer["message"]
        if sentence not in refusals:
            refusals.append(sentence)
        return f"{'error' if error else 'refused'} [{refusals.index(sentence) + 1}]"
    if plain is None or plain["outcome"] != "SOLVED":
        return "solved"
    got, base = outputs(answer), outputs(plain)
    # the worst difference where the true value is a double, then where it is not
    worst = {False: (0.0, None), True: (0.0, None)}
    compared = 0
    for name, (power, moves) in rules.items():
        if name not in base or name not in got:
            continue
        if (moves if by_level else power) is None:
            continue
        # Counts, indices and words alone say nothing of the digits.
        compared += any(isinstance(v, float) for v in flat(base[name]))
        d, beyond = difference(base[name], got[name], factor ** (power or 0), level if moves else 0)
        if d > worst[beyond][0]:
            worst[beyond] = (d, name)
    if compared == 0:
        return "solved (n/c)"
    for beyond, (d, name) in worst.items():
        if d > TOLERANCE:
            return f"differs {d:.0e} `{name}`" + (" (true value past the double range)" if beyond else "")
    return "same"


def survey(bin_dir):
    pack = load_pack()
    problems = role_problems(pack)
    if problems:
        sys.exit("\n".join(problems))
    gdp, small, outlier = load_series()
    procedures = list(series_procedures(pack))
    units = [Fraction(10) ** e for e in UNIT_EXPONENTS]
    plans = []  # (key, its requests), all solved in one batch
    for key, inputs in procedures:
        reqs = [request(key, inputs, gdp, u, 0) for u in units]
        reqs += [request(key, inputs, small, Fraction(1), level) for level in LEVELS]
        reqs += [request(key, inputs, outlier, Fraction(1), level) for level in LEVELS]
        reqs += [request(key, inputs, gdp, Fraction(2), 0), request(key, inputs, small, Fraction(1), 1024)]
        plans.append((key, reqs))
    batch = [r for _, reqs in plans for r in reqs if r is not None]
    answers = iter(solve_all(bin_dir, batch))

    head = [f"x1e{e}" if e else "x1" for e in UNIT_EXPONENTS] + ["level " + level_name(v) for v in LEVELS]
    head += ["outlier " + level_name(v) for v in LEVELS[1:]]
    rows, notes, legend = [], [], []
    for key, reqs in plans:
        got = [next(answers) if r is not None else None for r in reqs]
        by_unit = got[:len(UNIT_EXPONENTS)]
        by_level = got[len(UNIT_EXPONENTS):len(UNIT_EXPONENTS) + len(LEVELS)]
        by_outlier_level = got[len(UNIT_EXPONENTS) + len(LEVELS):-2]
        doubled, shifted = got[-2:]
        plain_unit = by_unit[UNIT_EXPONENTS.index(0)]
        plain_level = by_level[0]
        rules = output_rules(plain_unit, doubled, plain_level, shifted)
        refusals = []
        cells = [cell(plain_unit, a, rules, u, 0, False, refusals)
                 for a, u in zip(by_unit, units)]
        cells += [cell(plain_level, a, rules, 1, level, True, refusals)
                  for a, level in zip(by_level, LEVELS)]
        cells += [cell(by_outlier_level[0], a, rules, 1, level, True, refusals)
                  for a, level in zip(by_outlier_level[1:], LEVELS[1:])]
        rows.append(f"| {key} | " + " | ".join(cells) + " |")
        legend.append(f"- {key}: " + ", ".join(f"{n} {rule_name(p, m)}" for n, (p, m) in rules.items()))
        notes += [f"- {key} [{i + 1}]: {s}" for i, s in enumerate(refusals)]

    print("# Units and levels\n")
    print("Real GDP (203 quarterly values) in the units of the first columns; the digits of pi")
    print("(40, no zeros) on the levels of the next ones, and the same digits with the first an outlier")
    print(f"({OUTLIER}) on the levels of the last ones. See tools/units_and_levels.py.\n")
    print("| procedure | " + " | ".join(head) + " |")
    print("|---|" + "---|" * len(head))
    print("\n".join(rows))
    print("\n## Refusals and errors\n")
    print("\n".join(notes) if notes else "none")
    print("\n## How each output moves (from x2 and +1024)\n")
    print("\n".join(legend))


def output_rules(plain_unit, doubled, plain_level, shifted):
    """name -> (unit power or None, moves with the level or None)."""
    rules = {}
    names = list(outputs(plain_unit)) if plain_unit and plain_unit["outcome"] == "SOLVED" else []
    names += [n for n in (outputs(plain_level) if plain_level and plain_level["outcome"] == "SOLVED" else []) if n not in names]
    for name in names:
        power = moves = None
        if plain_unit and doubled and plain_unit["outcome"] == doubled["outcome"] == "SOLVED":
            a, b = outputs(plain_unit).get(name), outputs(doubled).get(name)
            if a is not None and b is not None:
                power = unit_power(a, b)
        if plain_level and shifted and plain_level["outcome"] == shifted["outcome"] == "SOLVED":
            a, b = outputs(plain_level).get(name), outputs(shifted).get(name)
            if a is not None and b is not None:
                moves = level_move(a, b, 1024)
        rules[name] = (power, moves)
    return rules


def rule_name(power, moves):
    unit = "n/c" if power is None else ("invariant" if power == 0 else f"unit^{power}")
    level = "level n/c" if moves is None else ("+level" if moves else "")
    return "(" + " ".join(w for w in (unit, level) if w) + ")"


def level_name(v):
    if v == 2**52:
        return "2^52"
    return f"1e{round(math.log10(v))}" if v else "0"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--series-from":
        write_series(sys.argv[2])
        return
    if sys.argv[1:] == ["--check"]:
        problems = role_problems(load_pack())
        if problems:
            sys.exit("\n".join(problems))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    survey(pathlib.Path(sys.argv[1]))


if __name__ == "__main__":
    main()
