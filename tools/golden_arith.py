#!/usr/bin/python3
"""Makes the golden file of nuvo-engine/tests/py_arith_test.cpp, with CPython as
the oracle for the runtime's arithmetic operators, powers and comparisons.

Run from anywhere with the system CPython:

    /usr/bin/python3 tools/golden_arith.py

It writes nuvo-engine/tests/data/arith/ops.txt: one case a line,

    <op>|<a>|<b>|<expected>|<cpython>

for every ordered pair of VALUES and every operator of BINARY, then "neg" and
"abs" of every value (<b> empty). Values are written b:0/1 (bool),
i:<decimal> (int), f:<16 hex digits of the double> or f:nan, c:<re>:<im>
(two such hex fields), q:<numerator>/<denominator> (Fraction); comparison
results T or F; errors E:<kind>, with ":<message>" added where the runtime's
own message is part of the answer (Unsupported refusals).

<expected> is this runtime's answer. <cpython> is "=" when CPython gives the
same, else "<reason>:<CPython's answer>" ("-" when CPython is not asked, as
its exact answer would take too long). The reasons are the runtime's
deliberate differences from CPython; the script checks that each difference
it marks is explained by its reason and stops on any other:

    D  int / int (bool included) divides the two doubles, not the exact ratio;
    R  a bool or int meets a float in <, <= or ==: compared as doubles;
    X  a complex meets a real or Fraction in ==: compared as doubles;
    N  a big int or Fraction meets a float NaN in < or <=: refused with "nan";
    L  exact powers beyond the runtime's size limits are refused, and a
       Fraction raised to a big int is a float power;
    P  -inf raised to a finite non-integral power is a complex power;
    C  a complex power is an Overflow exactly when a part is infinite or NaN
       while all four operand parts are finite (CPython: when a part is
       infinite, whatever the operands; and it reports the C library's domain
       error for an infinite phase as a ZeroDivision);
    H  abs() of a complex follows math.hypot (and overflows like abs()).

Where this runtime computes what CPython does not (L, P, C, H), the script
states the answer by the runtime's own rules, using the C library's pow,
hypot, atan2, exp, log, cos and sin through ctypes, as the runtime does.
"""

import ctypes
import math
import os
import struct
import sys
from fractions import Fraction

from golden_values import Err, enc, enc_result, hex_of, same

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "nuvo-engine", "tests", "data", "arith", "ops.txt")

INF = math.inf
NAN = math.nan

VALUES = [
    False, True,
    0, 1, -1, 2, -3, 7, 255, 2**31, 2**53 + 1, 2**63 - 1, -2**63,
    2**63, -2**63 - 1, 2**64 + 5, -10**30,
    0.0, -0.0, 1.0, -1.0, 0.5, -2.5, 0.1, 1e16, 2.0**63, 1.7976931348623157e308,
    5e-324, -1e-310, INF, -INF, NAN,
    Fraction(0), Fraction(1, 2), Fraction(-7, 3), Fraction(5), Fraction(10**30, 7),
    Fraction(-1, 3**40),
    0j, complex(-0.0, -0.0), 1 + 2j, complex(-3.5, 0.25), complex(1e308, 1e308),
    complex(INF, 0.0), complex(NAN, 1.0),
]

BINARY = ["+", "-", "*", "/", "//", "%", "**", "<", "<=", "=="]

LIBM = ctypes.CDLL("libm.so.6")
for _name in ("pow", "hypot", "atan2", "exp", "log", "cos", "sin"):
    getattr(LIBM, _name).restype = ctypes.c_double
    getattr(LIBM, _name).argtypes = [ctypes.c_double] * (1 if _name in ("exp", "log", "cos", "sin") else 2)


BEYOND_64 = Err("Unsupported", "an integer beyond 64 bits")
EXACT_LIMIT = Err("Unsupported", "an exact power beyond 100000")


ERRORS = {ZeroDivisionError: "ZeroDivision", OverflowError: "Overflow",
          TypeError: "Type", ValueError: "Value"}


def cpython(fn):
    try:
        return fn()
    except tuple(ERRORS) as e:
        return Err(ERRORS[type(e)])


def is_small(v):
    return isinstance(v, int) and -2**63 <= v < 2**63


def is_int(v):
    return isinstance(v, int)


def is_exact_big(v):
    return (is_int(v) and not is_small(v)) or isinstance(v, Fraction)


# ----------------------------------------------------- the runtime's powers --

def finite(*xs):
    return all(math.isfinite(x) for x in xs)


def complex_quot(a, b):
    c, d = b.real, b.imag
    if abs(c) >= abs(d):
        if c == 0.0:
            return Err("ZeroDivision")
        r = d / c
        den = c + d * r
        return complex((a.real + a.imag * r) / den, (a.imag - a.real * r) / den)
    if abs(c) < abs(d):
        r = c / d
        den = c * r + d
        return complex((a.real * r + a.imag) / den, (a.imag * r - a.real) / den)
    return complex(NAN, NAN)


def c_prod(x, y):
    # Written out so that no mixed-mode shortcut of CPython's complex type applies.
    return complex(x.real * y.real - x.imag * y.imag, x.real * y.imag + x.imag * y.real)


def c_powu(x, n):
    r, p = complex(1.0, 0.0), x
    while n > 0:
        if n & 1:
            r = c_prod(r, p)
        n >>= 1
        if n:
            p = c_prod(p, p)
    return r


def complex_pow(a, b):
    if b.imag == 0.0 and abs(b.real) <= 100.0 and b.real == math.floor(b.real):
        n = int(b.real)
        r = c_powu(a, n) if n > 0 else complex_quot(complex(1.0, 0.0), c_powu(a, -n))
    elif b.real == 0.0 and b.imag == 0.0:
        r = complex(1.0, 0.0)
    elif a.real == 0.0 and a.imag == 0.0:
        r = Err("ZeroDivision") if (b.real < 0.0 or b.imag != 0.0) else complex(0.0, 0.0)
    else:
        vabs = LIBM.hypot(a.real, a.imag)
        length = LIBM.pow(vabs, b.real)
        at = LIBM.atan2(a.imag, a.real)
        phase = at * b.real
        if b.imag != 0.0:
            length /= LIBM.exp(at * b.imag)
            phase += b.imag * LIBM.log(vabs)
        r = complex(length * LIBM.cos(phase), length * LIBM.sin(phase))
    if isinstance(r, Err):
        return r
    if finite(a.real, a.imag, b.real, b.imag) and not finite(r.real, r.imag):
        return Err("Overflow")
    return r


def float_pow(x, y):
    if y == 0.0:
        return 1.0
    if math.isnan(x):
        return x
    if math.isnan(y):
        return 1.0 if x == 1.0 else y
    if math.isfinite(y):
        if x == 0.0 and y < 0.0:
            return Err("ZeroDivision")
        if x < 0.0 and math.trunc(y) != y:
            return complex_pow(complex(x, 0.0), complex(y, 0.0))
    r = LIBM.pow(x, y)
    if finite(x, y) and math.isinf(r):
        return Err("Overflow")
    return r


def bigint_pow(a, e):
    if (abs(a).bit_length() - 1) * e > 2**22:
        return BEYOND_64
    return a ** e


def int_pow(x, y):
    x, y = int(x), int(y)
    if y < 0:
        return Err("ZeroDivision") if x == 0 else float_pow(float(x), float(y))
    if x in (-1, 0, 1):
        return x ** y if x != -1 else (1 if y % 2 == 0 else -1)
    if y >= 2**32:
        return BEYOND_64
    return bigint_pow(x, y)


def big_pow(x, y):
    x, y = int(x), int(y)
    if y < 0:
        return float_pow(float(x), float(y))
    if x in (0, 1):
        return x
    if x == -1:
        return 1 if y % 2 == 0 else -1
    if y >= 2**63:
        return BEYOND_64
    return bigint_pow(x, y)


def ratio_pow(r, n):
    if not -100000 <= n <= 100000:
        return EXACT_LIMIT
    if n < 0:
        if r == 0:
            return Err("ZeroDivision")
        r, n = 1 / r, -n
    return Fraction(r) ** n


def fraction_pow(a, b):
    n = None
    if is_small(b):
        n = int(b)
    elif isinstance(b, Fraction) and b.denominator == 1:
        if not is_small(b.numerator):
            return BEYOND_64
        n = b.numerator
    if n is None:
        return float_pow(float(a), float(b))
    if is_int(a):
        return part_pow(a, n) if n >= 0 else ratio_pow(Fraction(a), n)
    if isinstance(a, float):
        return float_pow(a, float(b))
    return ratio_pow(a, n)


def part_pow(a, b):
    if isinstance(a, complex) or isinstance(b, complex):
        return complex_pow(complex(a), complex(b))
    if isinstance(a, Fraction) or isinstance(b, Fraction):
        return fraction_pow(a, b)
    if is_small(a) and is_small(b):
        return int_pow(a, b)
    if is_int(a) and is_int(b):
        return big_pow(a, b)
    return float_pow(float(a), float(b))


def pow_case(a, b):
    """(expected, CPython's answer or None when not asked, reason)."""
    mine = part_pow(a, b)
    if mine in (BEYOND_64, EXACT_LIMIT) or (isinstance(a, Fraction) and is_int(b) and not is_small(b)):
        return mine, None, "L"
    theirs = cpython(lambda: a ** b)
    if same(mine, theirs):
        return mine, theirs, None
    if isinstance(a, float) and a == -INF and not isinstance(b, complex) and math.isfinite(float(b)) and float(b) != math.trunc(float(b)):
        return mine, theirs, "P"
    complex_power = any(isinstance(v, complex) for v in (a, b, mine, theirs))
    if complex_power:
        operands = (complex(a).real, complex(a).imag, complex(b).real, complex(b).imag)
        # CPython: Overflow whenever a part is infinite; the runtime: only from finite operands.
        inf_part = isinstance(mine, complex) and not finite(*operands) and \
            (math.isinf(mine.real) or math.isinf(mine.imag))
        nan_part = isinstance(theirs, complex) and finite(*operands) and mine == Err("Overflow") and \
            (math.isnan(theirs.real) or math.isnan(theirs.imag))
        # CPython reports the C library's domain error (cos or sin of an infinite
        # phase) as a ZeroDivision even for a base other than zero.
        domain = theirs == Err("ZeroDivision") and complex(a) != 0
        if (theirs == Err("Overflow") and inf_part) or nan_part or domain:
            return mine, theirs, "C"
    raise AssertionError("unexplained difference: %r ** %r: %s against CPython %s"
                         % (a, b, enc_result(mine), enc_result(theirs)))


# ------------------------------------------ other deliberate differences --

def compare_doubles(op, x, y):
    return {"<": x < y, "<=": x <= y, "==": x == y}[op]


def deliberate(op, a, b):
    """The runtime's own answer and reason where it departs from CPython by rule."""
    if op == "/" and is_small(a) and is_small(b):
        return ("D", Err("ZeroDivision") if b == 0 else float(a) / float(b))
    if op in ("<", "<="):
        for x, y in ((a, b), (b, a)):
            if isinstance(x, float) and math.isnan(x) and is_exact_big(y):
                return ("N", Err("Unsupported", "nan"))
    if op == "==" and (isinstance(a, complex) or isinstance(b, complex)):
        return ("X", complex(a) == complex(b))
    if op in ("<", "<=", "=="):
        if (is_small(a) and isinstance(b, float)) or (isinstance(a, float) and is_small(b)):
            return ("R", compare_doubles(op, float(a), float(b)))
    return None


PYTHON_OPS = {
    "+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b,
    "/": lambda a, b: a / b, "//": lambda a, b: a // b, "%": lambda a, b: a % b,
    "<": lambda a, b: a < b, "<=": lambda a, b: a <= b, "==": lambda a, b: a == b,
}


def binary_case(op, a, b):
    if op == "**":
        return pow_case(a, b)
    theirs = cpython(lambda: PYTHON_OPS[op](a, b))
    rule = deliberate(op, a, b)
    if rule is None or same(rule[1], theirs):
        return theirs, theirs, None
    return rule[1], theirs, rule[0]


def hypot_abs(z):
    h = math.hypot(z.real, z.imag)
    return Err("Overflow") if math.isinf(h) and finite(z.real, z.imag) else h


def unary_case(op, a):
    theirs = cpython(lambda: -a if op == "neg" else abs(a))
    if op == "abs" and isinstance(a, complex):
        mine = hypot_abs(a)
        if not same(mine, theirs):
            return mine, theirs, "H"
    return theirs, theirs, None


def line(op, a, b, case):
    expected, theirs, reason = case
    if reason is None:
        tail = "="
    else:
        tail = reason + ":" + ("-" if theirs is None else enc_result(theirs))
    return "|".join((op, enc(a), "" if b is None else enc(b), enc_result(expected), tail))


def main():
    sys.set_int_max_str_digits(0)
    out = []
    for op in BINARY:
        for a in VALUES:
            for b in VALUES:
                out.append(line(op, a, b, binary_case(op, a, b)))
    for op in ("neg", "abs"):
        for a in VALUES:
            out.append(line(op, a, None, unary_case(op, a)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# Made by tools/golden_arith.py; see the script for the format.\n")
        f.write("\n".join(out) + "\n")
    masked = sum(1 for s in out if not s.endswith("|="))
    print("%d cases, %d marked with a reason" % (len(out), masked))


if __name__ == "__main__":
    main()
