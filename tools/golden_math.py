#!/usr/bin/python3
"""Makes the golden files of nuvo-engine/tests/pymath_test.cpp, with CPython's
math module as the oracle for the runtime's math functions.

Run from anywhere with the system CPython:

    /usr/bin/python3 tools/golden_math.py

It writes nuvo-engine/tests/data/pymath/<name>.txt for each densely swept
function (DENSE, more than 10,000 arguments each) and others.txt (every name
on a smaller set of arguments of every kind). One case a line:

    <name>|<x>|<expected>|<cpython>

Arguments are written b:0/1 (bool), i:<decimal> (int), f:<16 hex digits of the
double> or f:nan, q:<numerator>/<denominator> (Fraction), c:<re>:<im> (complex,
two such hex fields) and s:<text> (str). Results: f:..., i:..., T or F, and
errors E:<kind>, with ":<message>" where the error has one.

<expected> is this runtime's answer; <cpython> is "=" when CPython gives the
same (the same kind, the same bits of a float (any NaN), the same error kind
and, for a Value error, the same message), else "<reason>:<CPython's answer>".
The reasons are the runtime's deliberate differences; the script checks that
each one it marks is explained by its reason and stops on any other:

    A  asin and acos of NaN are domain errors (CPython gives NaN);
    L  log10 is the runtime's own algorithm (k * log10(2), split in two
       parts, plus ln(m) * log10(e) for x = m * 2^k), here computed alike;
    P  log1p is the runtime's own algorithm (the classic fdlibm reduction),
       here computed alike;
    F  a Fraction beyond the double range converts to an infinity (CPython
       refuses it with an OverflowError);
    T  a value that is not a real number is refused with the runtime's own
       Type message "a number is required".
"""

import math
import os
import random
import struct
import sys
from fractions import Fraction

from golden_values import Err, bits_of, enc, enc_result, from_bits, hex_of, same

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "nuvo-engine", "tests", "data", "pymath")

INF = math.inf
NAN = math.nan

NAMES = ["exp", "log", "sin", "cos", "tan", "erf", "sqrt", "log2", "asin", "acos", "atan",
         "sinh", "cosh", "tanh", "fabs", "ceil", "erfc", "expm1", "log10", "log1p", "asinh",
         "acosh", "atanh", "isnan", "isinf", "floor", "trunc", "gamma", "lgamma", "radians",
         "degrees", "isfinite"]
DENSE = ["sqrt", "exp", "log", "expm1", "erf", "erfc", "gamma", "lgamma"]


ERRORS = {OverflowError: "Overflow", TypeError: "Type", ValueError: "Value"}


def cpython(name, x):
    try:
        return getattr(math, name)(x)
    except tuple(ERRORS) as e:
        kind = ERRORS[type(e)]
        return Err(kind, str(e) if kind != "Overflow" else "")


# ------------------------------------------- the runtime's own logarithms --

def log10_f64(x):
    if x == 0.0:
        return -INF
    if math.isnan(x) or x == INF:
        return x
    if x < 0.0:
        return NAN
    m, e = math.frexp(x)  # m in [0.5, 1)
    if x >= 1.0:
        m, k = m * 2.0, e - 1
    else:
        k = e
    k = float(k)
    return k * 0.30102999566361177 + (math.log(m) * 0.4342944819032518 + k * 3.694239077158931e-13)


def high_word(x):
    w = bits_of(x) >> 32
    return w - (1 << 32) if w >= 1 << 31 else w


def with_high_word(x, hi):
    return from_bits(((hi & 0xFFFFFFFF) << 32) | (bits_of(x) & 0xFFFFFFFF))


def log1p_f64(x):
    """fdlibm's s_log1p.c, step for step, in doubles."""
    ln2_hi, ln2_lo = 6.93147180369123816490e-01, 1.90821492927058770002e-10
    Lp = [6.666666666666735130e-01, 3.999999999940941908e-01, 2.857142874366239149e-01,
          2.222219843214978396e-01, 1.818357216161805012e-01, 1.531383769920937332e-01,
          1.479819860511658591e-01]
    hx = high_word(x)
    ax = hx & 0x7FFFFFFF
    f = c = 0.0
    hu = 0
    k = 1
    if hx < 0x3FDA827A:
        if ax >= 0x3FF00000:
            return -INF if x == -1.0 else NAN
        if ax < 0x3E200000:
            if ax < 0x3C900000:
                return x
            return x - x * x * 0.5
        if hx > 0 or hx <= high_word(from_bits(0xBFD2BEC400000000)):
            k, f, hu = 0, x, 1
    if hx >= 0x7FF00000:
        return x + x
    if k != 0:
        u = 1.0 + x
        hu = high_word(u)
        k = (hu >> 20) - 1023
        if k < 54:
            c = 1.0 - (u - x) if k > 0 else x - (u - 1.0)
            c /= u
        else:
            c = 0.0
        hu &= 0x000FFFFF
        if hu < 0x6A09E:
            u = with_high_word(u, hu | 0x3FF00000)
        else:
            k += 1
            u = with_high_word(u, hu | 0x3FE00000)
            hu = (0x00100000 - hu) >> 2
        f = u - 1.0
    hfsq = 0.5 * f * f
    dk = float(k)
    if hu == 0:
        if f == 0.0:
            if k == 0:
                return 0.0
            c += dk * ln2_lo
            return dk * ln2_hi + c
        R = hfsq * (1.0 - 0.66666666666666666 * f)
        if k == 0:
            return f - R
        return dk * ln2_hi - ((R - (dk * ln2_lo + c)) - f)
    s = f / (2.0 + f)
    z = s * s
    R = z * (Lp[0] + z * (Lp[1] + z * (Lp[2] + z * (Lp[3] + z * (Lp[4] + z * (Lp[5] + z * Lp[6]))))))
    if k == 0:
        return f - (hfsq - s * (hfsq + R))
    return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + (dk * ln2_lo + c))) - f)


DOMAIN = Err("Value", "math domain error")


def big_mantissa(n):
    """n = u * 2^m with u in [0.5, 1), u rounded once from the exact ratio."""
    m = n.bit_length()
    u = float(Fraction(n, 2 ** m))
    if u == 1.0:
        u, m = 0.5, m + 1
    return u, m


def own_log10(x):
    if isinstance(x, int) and not isinstance(x, bool) and not fits_double(x):
        if x < 0:
            return DOMAIN
        u, m = big_mantissa(x)
        return log10_f64(u) + float(m) * 0.3010299956639812
    d = as_double(x)
    if isinstance(d, Err):
        return d
    return DOMAIN if d <= 0.0 else log10_f64(d)


def own_log1p(x):
    d = as_double(x)
    if isinstance(d, Err):
        return d
    return DOMAIN if d <= -1.0 else log1p_f64(d)


def fits_double(v):
    """An int or Fraction that float() converts without an OverflowError."""
    try:
        float(v)
        return True
    except OverflowError:
        return False


def as_double(x):
    """The runtime's conversion of a value to a double."""
    if isinstance(x, (str, complex)):
        return Err("Type", "a number is required")
    if isinstance(x, Fraction):
        return float(x) if fits_double(x) else (INF if x > 0 else -INF)
    try:
        return float(x)
    except OverflowError:
        return Err("Overflow")


def case(name, x):
    """(expected, CPython's answer, reason or None)."""
    theirs = cpython(name, x)
    if isinstance(x, (str, complex)):
        mine = Err("Type", "a number is required")
        return mine, theirs, "T"
    if isinstance(x, Fraction) and not fits_double(x) and name not in ("floor", "ceil", "trunc"):
        mine = cpython(name, INF if x > 0 else -INF)
        return mine, theirs, "F"
    if name == "log10":
        mine = own_log10(x)
        return mine, theirs, "L"
    if name == "log1p":
        mine = own_log1p(x)
        return mine, theirs, "P"
    if name in ("asin", "acos") and isinstance(x, float) and math.isnan(x):
        return DOMAIN, theirs, "A"
    return theirs, theirs, None


def line(name, x):
    mine, theirs, reason = case(name, x)
    if same(mine, theirs, ("Value", "Type")):
        tail = "="
    elif reason is None:
        raise AssertionError("unexplained difference: %s(%r): %s against CPython %s"
                             % (name, x, enc_result(mine), enc_result(theirs)))
    else:
        tail = reason + ":" + enc_result(theirs)
    return "|".join((name, enc(x), enc_result(mine), tail))


# -------------------------------------------------------------- arguments --

SPECIAL = [0.0, -0.0, INF, -INF, NAN, 5e-324, -5e-324, 2.2250738585072014e-308,
           -2.2250738585072014e-308, 1.7976931348623157e308, -1.7976931348623157e308,
           1.0, -1.0, 0.5, -0.5, 2.0, -2.0, 1e-20, -1e-20, 1e-300, 1e300, math.pi, math.e]


def rand_bits(r, n):
    return [from_bits(r.getrandbits(64)) for _ in range(n)]


def log_uniform(r, n, lo, hi, signed=True):
    out = []
    for _ in range(n):
        x = 10.0 ** r.uniform(lo, hi)
        out.append(-x if signed and r.random() < 0.5 else x)
    return out


def uniform(r, n, lo, hi):
    return [r.uniform(lo, hi) for _ in range(n)]


def near(r, centres, spread_exponents):
    out = []
    for c in centres:
        for e in spread_exponents:
            d = 10.0 ** -e
            out += [c + d * r.random(), c - d * r.random()]
    return out


def dense_points(name, r):
    pts = list(SPECIAL) + [float(k) for k in range(-30, 31)] + [k + 0.5 for k in range(-30, 30)]
    if name == "sqrt":
        pts += rand_bits(r, 4000) + log_uniform(r, 4000, -320, 308, signed=False) + uniform(r, 2000, 0, 100)
        pts += [float(k * k) for k in range(1, 200)]
    elif name in ("exp", "expm1"):
        pts += uniform(r, 4000, -750, 750) + log_uniform(r, 3000, -320, 2.9) + rand_bits(r, 1500)
        pts += near(r, [709.782712893384, -708.3964185322641, -745.1332191019411], range(0, 14))
        pts += uniform(r, 1500, -2, 2)
    elif name == "log":
        pts += rand_bits(r, 4000) + log_uniform(r, 4000, -323, 308, signed=False)
        pts += near(r, [1.0] * 20, range(1, 17))
        pts += uniform(r, 1000, 0, 10)
    elif name in ("erf", "erfc"):
        pts += uniform(r, 4000, -6, 6) + uniform(r, 2000, -30, 30) + log_uniform(r, 2000, -320, 0)
        pts += rand_bits(r, 1500) + uniform(r, 600, 26, 28)
    elif name == "gamma":
        pts += uniform(r, 4000, -200, 200) + uniform(r, 2000, -0.5, 6) + uniform(r, 600, 170, 172)
        pts += uniform(r, 600, -215, -180) + log_uniform(r, 600, -330, -15)
        pts += near(r, [-float(k) for k in range(1, 60, 3)], range(1, 14))
        pts += [float(k) for k in range(31, 200, 7)] + rand_bits(r, 800)
        pts += uniform(r, 800, 135, 145) + uniform(r, 800, -145, -135)
    elif name == "lgamma":
        pts += uniform(r, 3000, -200, 200) + uniform(r, 1500, 0, 1e6) + log_uniform(r, 1500, -330, 308)
        pts += near(r, [1.0, 2.0] * 10, range(1, 17))
        pts += near(r, [-float(k) for k in range(1, 60, 3)], range(1, 14))
        pts += rand_bits(r, 1500) + uniform(r, 1500, -0.5, 6)
    if name in ("log",):
        pts += [2 ** k + j for k in (1023, 1024, 1025, 1100, 2000, 5000) for j in (-1, 0, 1)]
        pts += [10 ** k for k in (300, 308, 309, 400, 1000)] + [-(10 ** 400), 3 ** 1000]
        pts += [r.getrandbits(r.randrange(1025, 6000)) | 1 for _ in range(300)]
    return pts


def other_points(r):
    pts = list(SPECIAL)
    pts += [k / 4.0 for k in range(-40, 41)] + [float(k) for k in (50, 100, 700, 710, 1e6)]
    pts += [-1.0000000000000002, 0.9999999999999999, 1.0000000000000002, -0.9999999999999999]
    pts += uniform(r, 60, -10, 10) + log_uniform(r, 40, -300, 300) + rand_bits(r, 40)
    pts += [4.5e15, -4.5e15 + 0.5, 2.0 ** 52 + 0.5, 2.0 ** 63, -2.0 ** 63, 1e300 * 10]
    pts += [False, True, 0, 1, -1, 7, -7, 2 ** 62, -2 ** 63, 2 ** 63, -2 ** 63 - 1, 2 ** 64 + 5,
            2 ** 1023, 2 ** 1024 - 1, 2 ** 1024, -(10 ** 400), 10 ** 400]
    pts += [3 ** 1000, 2 ** 2000 + 1, 2 ** 1024 + 2 ** 970]
    pts += [Fraction(-7, 2), Fraction(7, 2), Fraction(1, 3), Fraction(-1, 3), Fraction(0),
            Fraction(10 ** 30, 7), Fraction(10 ** 400, 3), Fraction(-(10 ** 400), 3)]
    pts += ["x", complex(1.0, 0.0)]
    return pts


def own_log_points(r):
    """Arguments for log10 and log1p: a sweep, and for log1p the arguments of a
    seeded search where the C library's log1p differs from the runtime's."""
    sweep = log_uniform(r, 3000, -320, 308)
    search = log_uniform(r, 150000, -320, 308, signed=False) + \
        [-x for x in log_uniform(r, 50000, -320, -0.0001, signed=False)] + uniform(r, 200000, -1, 3)
    differ = [x for x in search if log1p_f64(x) != math.log1p(x)]
    return sweep, differ


def write(path, lines):
    with open(path, "w") as f:
        f.write("# Made by tools/golden_math.py; see the script for the format.\n")
        f.write("\n".join(lines) + "\n")


def main():
    sys.set_int_max_str_digits(0)
    os.makedirs(OUT, exist_ok=True)
    r = random.Random(20240611)
    for name in DENSE:
        lines = [line(name, x) for x in dense_points(name, r)]
        write(os.path.join(OUT, name + ".txt"), lines)
        print("%s: %d cases, %d marked" % (name, len(lines), sum(not s.endswith("|=") for s in lines)))
    others = other_points(r)
    lines = [line(name, x) for name in NAMES for x in others]
    sweep, differ = own_log_points(r)
    lines += [line("log10", x) for x in sweep] + [line("log1p", x) for x in sweep + differ]
    write(os.path.join(OUT, "others.txt"), lines)
    print("others: %d cases, %d marked" % (len(lines), sum(not s.endswith("|=") for s in lines)))


if __name__ == "__main__":
    main()
