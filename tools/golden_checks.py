"""What the procedure golden scripts share.

The argument checks of the native bodies, transcribed with their counted
comparisons; the runner that records one case of a body with its result or
error and the work steps it took; and the writer of a golden file, one JSON
row a line.
"""

import json
import math
import os

import golden_cores as cores
from golden_cores import add, le, lt

# ------------------------------------------------------------------ checks


def is_finite_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def check_finite(v, name):
    if not is_finite_number(v):
        raise ValueError(name + " must be a finite number")
    return float(v)


def check_positive(v, name):
    v = check_finite(v, name)
    if le(v, 0):
        raise ValueError(name + " must be positive")
    return v


def check_finite_list(x, name):
    out = []
    for item in x:
        if not is_finite_number(item):
            raise ValueError(name + " must contain finite numbers only")
        out.append(float(item))
    return out


def check_whole(v, name, lo, hi):
    if not is_finite_number(v) or float(v) != int(v):
        raise ValueError(name + " must be a whole number")
    v = int(v)
    if lo is not None and lt(v, lo):
        raise ValueError(name + " must be at least " + str(lo))
    if hi is not None and lt(hi, v):
        raise ValueError(name + " must be at most " + str(hi))
    return v


def check_min_length(x, n, name):
    if lt(len(x), n):
        raise ValueError(name + " needs at least " + str(n) + " values")


def counted_min(items):
    best = items[0]
    for item in items[1:]:
        if lt(item, best):
            best = item
    return best


def check_not_constant(x, name):
    if cores.counted_max(x) == counted_min(x):
        raise ValueError(name + " must not be constant")


def check_positive_list(x, name):
    bad = [le(v, 0) for v in x]
    if any(bad):
        raise ValueError(name + " must contain positive values only")


# Inputs that break double-precision arithmetic; none of these counts a step.

def too_large(what):
    return "the values are too large for this computation in double precision: rescale " + what


def too_small(what):
    return "the values are too small for this computation in double precision: rescale " + what


def refuse_overflow(step, sentence):
    """step() with an OverflowError turned into the refusal `sentence`."""
    try:
        return step()
    except OverflowError:
        raise ValueError(sentence) from None


def refuse_underflow(step, sentence):
    """step() with a ZeroDivisionError turned into the refusal `sentence`."""
    try:
        return step()
    except ZeroDivisionError:
        raise ValueError(sentence) from None


def all_finite(v):
    if isinstance(v, float):
        return math.isfinite(v)
    if isinstance(v, complex):
        return math.isfinite(v.real) and math.isfinite(v.imag)
    if isinstance(v, (list, tuple)):
        return all(all_finite(item) for item in v)
    if isinstance(v, dict):
        return all(all_finite(item) for item in v.values())
    return True


def in_double_range(v, sentence):
    """v, or the refusal `sentence` when a float in it is not finite."""
    if not all_finite(v):
        raise ValueError(sentence)
    return v


def is_rounding_noise(residuals, x):
    """Every residual within four units in the last place of max|x|."""
    level = max(abs(v) for v in x)
    unit = level - math.nextafter(level, 0.0)
    return max(abs(e) for e in residuals) <= 4.0 * unit


def round12(v):
    return add(float(format(v, ".12g")), 0.0)


# ------------------------------------------------------------ cases, files


def floats(values):
    return [float(v) for v in values]


def case_runner(bodies, kinds):
    """case(key, *args): one row of a body's golden file. kinds maps the
    exceptions a body may raise to the runtime's error kinds; only a Value
    error carries its message, as only its sentence reaches the user."""

    def case(key, *args):
        cores.STEPS = 0
        row = {"key": key, "args": list(args)}
        try:
            result = bodies[key](*args)
            row["steps"] = cores.STEPS
            row["result"] = repr(result)
        except tuple(kinds) as e:
            row["steps"] = cores.STEPS
            row["error"] = kinds[type(e)]
            if isinstance(e, ValueError):
                row["message"] = str(e)
        return row

    return case


def write_rows(out_dir, name, rows):
    with open(os.path.join(out_dir, name), "w", encoding="utf-8") as out:
        for row in rows:
            out.write(json.dumps(row, allow_nan=False) + "\n")
