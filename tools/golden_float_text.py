#!/usr/bin/python3
"""Makes the golden files of nuvo-engine/tests/float_text_test.cpp, with
CPython as the oracle for the number texts: float repr, %g with N digits, and float() of a string.

Run from the repository root with the system CPython:

    /usr/bin/python3 tools/golden_float_text.py

It writes two plain-text files under nuvo-engine/tests/data/float_text/:

format.txt: one double per line,
    <repr(x)> <format(x,'.1g')> <'.6g'> <'.12g'> <'.17g'>
  separated by single spaces; a format column equal to the column before it is
  written as "=". repr(x) reads back as x exactly, so it names the double
  ("nan" a positive quiet NaN). For NaN the format columns are those of
  this system ("nan", whatever the sign bit), which CPython also prints.

parse.txt: one text per line,
    <hex of the UTF-8 bytes of the text> <expected> <flag>
  where <expected> is "-" for unreadable, "nan" for a NaN (our NaN is
  positive), else the 16 hex digits of the double; <flag> is "=" when CPython's
  float() gives the same answer, or a letter naming the deliberate difference
  of this system from CPython, which this script checks is the only reason:
    D  the text holds a non-ASCII decimal digit (CPython reads it, this system
       does not);
  (U+001C..U+001F are no difference: CPython's float() does not trim them
  either, although str.isspace() counts them as space)
  ("-" of an empty line is the empty text, written as "~").

The file is deterministic (fixed seeds).
"""

import math
import os
import random
import struct
import sys
import unicodedata
from fractions import Fraction

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "nuvo-engine", "tests", "data", "float_text")

FORMATS = (".1g", ".6g", ".12g", ".17g")


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def nextafter(x, direction):
    return math.nextafter(x, direction)


# ---------------------------------------------------------------- doubles ----

def exact_tie_values(rng, p, count):
    """Doubles whose exact decimal value has exactly p + 1 significant digits,
    the last a 5: halfway cases when rounding to p digits (round half even)."""
    out = []
    tries = 0
    while len(out) < count and tries < count * 200:
        tries += 1
        j = rng.randint(1, 30)  # x = m / 2^j, decimal digits of m * 5^j
        scale = 5 ** j
        lo = -(-(10 ** p) // scale)
        hi = min((10 ** (p + 1)) // scale, 2 ** 53 - 1)
        if lo > hi:
            continue
        m = rng.randint(lo, hi)
        if m % 2 == 0:
            m += 1
            if m > hi:
                continue
        digits = str(m * scale)
        if len(digits) != p + 1 or digits[-1] != "5":
            continue
        # scale by a power of two keeps the digits only when exact; shift the
        # decimal point by multiplying by 10^k only where exact (k >= 0 small)
        x = m / 2 ** j
        if Fraction(x) != Fraction(m, 2 ** j):
            continue
        out.append(x)
        k = rng.randint(0, 6)
        y = x * 10 ** k
        if Fraction(y) == Fraction(m, 2 ** j) * 10 ** k:
            out.append(y)
    return out


def rounding_boundaries(p):
    """Values around the points where rounding to p digits carries into a new
    decade (999..95 -> 1e+..), for many decades."""
    out = []
    for e in range(-310, 309, 7):
        text = "9" * p + "5e" + str(e - p)
        v = float(text)
        if math.isfinite(v) and v != 0:
            out += [nextafter(v, 0), v, nextafter(v, math.inf)]
    return out


def double_values():
    rng = random.Random(20240611)
    values = []
    # edge values
    values += [0.0, -0.0, math.inf, -math.inf, math.nan, -math.nan]
    values += [5e-324, -5e-324, 1e-323, 2.2250738585072009e-308,
               2.2250738585072014e-308, 1.7976931348623157e308, -1.7976931348623157e308]
    values += [from_bits(b) for b in (1, 2, 3, 0x000FFFFFFFFFFFFF, 0x0010000000000000,
                                     0x7FEFFFFFFFFFFFFF, 0x7FF0000000000001,
                                     0xFFF8000000000000, 0x7FF8000000000001)]
    for k in range(-1074, 1024):
        v = math.ldexp(1.0, k)
        values += [v, nextafter(v, 0), nextafter(v, math.inf)]
    for k in range(-324, 309):
        v = float("1e%d" % k)
        if v == 0 or math.isinf(v):
            continue
        values += [v, nextafter(v, 0), nextafter(v, math.inf), -v,
                   float("5e%d" % k), float("1.5e%d" % k), float("9.999999e%d" % k)]
    for base in (1e16, 1e15, 1e17, 9999999999999998.0, 1e-4, 1e-5, 1e-3, 1e5, 1e6, 1e11, 1e12):
        v = base
        for _ in range(6):
            values.append(v)
            v = nextafter(v, math.inf)
        v = base
        for _ in range(6):
            v = nextafter(v, 0)
            values.append(v)
    values += [0.1, 0.2, 0.3, 1 / 3, 2 / 3, 123456789.0, 1.5e300, 0.0001, 0.00001, 1234.5678,
               0.000123456, 0.0000123, 100.0, 2.7, 0.5, 1.5, 2.5, 3.5, 25.0, 250.0, 0.25,
               0.125, 0.375, 9.5, 95.0, 0.95, 0.05, 0.15, 1e22, 1e23, 8.41e21, 5e-324,
               9007199254740993.0, 2 ** 53, 2 ** 63, 2 ** 64, 1 / 7]
    for p in (1, 6, 12, 17):
        values += exact_tie_values(rng, p, 600)
        values += rounding_boundaries(p)
    # small integers and their halves
    for i in range(0, 2000):
        values += [float(i), i + 0.5, -(i + 0.25)]
    # "human" numbers: few digits at many scales
    for _ in range(20000):
        digits = rng.randint(1, 17)
        mant = rng.randint(1, 10 ** digits - 1)
        exp = rng.randint(-30, 30)
        values.append(float("%de%d" % (mant, exp)) * rng.choice((1, -1)))
    # random 64-bit patterns
    for _ in range(55000):
        values.append(from_bits(rng.getrandbits(64)))
    # random values in ordinary ranges
    for _ in range(8000):
        values.append(rng.uniform(-1, 1) * 10 ** rng.randint(-8, 20))
    # drop exact duplicates (by bits), keep order
    seen = set()
    unique = []
    for v in values:
        b = bits_of(v)
        if b not in seen:
            seen.add(b)
            unique.append(v)
    return unique


def cols_prev(cols):
    for c in reversed(cols):
        if c != "=":
            return c
    return None


def format_line(x):
    cols = [repr(x)]
    assert math.isnan(x) or bits_of(float(cols[0])) == bits_of(x)
    for f in FORMATS:
        text = format(x, f)
        if math.isnan(x):
            assert text in ("nan", "-nan"), text
            text = "nan"  # NaN gives "nan", whatever its sign
        cols.append("=" if text == cols_prev(cols) else text)
    for c in cols:
        assert " " not in c and c
    return " ".join(cols)


# ------------------------------------------------------------------ texts ----

WHITE_SPACE = [0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680] + \
    list(range(0x2000, 0x200B)) + [0x2028, 0x2029, 0x202F, 0x205F, 0x3000]


def our_trim(t):
    ws = set(chr(c) for c in WHITE_SPACE)
    i, j = 0, len(t)
    while i < j and t[i] in ws:
        i += 1
    while j > i and t[j - 1] in ws:
        j -= 1
    return t[i:j]


def our_parse(text):
    """This system's parse_float_text, step by step (None: unreadable)."""
    t = our_trim(text)
    neg = False
    if t[:1] in ("+", "-"):
        neg = t[0] == "-"
        t = t[1:]
    if not t:
        return None
    low = "".join(c.lower() if "A" <= c <= "Z" else c for c in t)
    if low in ("inf", "infinity"):
        return -math.inf if neg else math.inf
    if low == "nan":
        return math.nan
    if t[0] == "_":
        return None
    for i, c in enumerate(t):
        if c == "_":
            if i == 0 or i + 1 == len(t) or not ("0" <= t[i - 1] <= "9") or not ("0" <= t[i + 1] <= "9"):
                return None
    t = t.replace("_", "")
    if any(c not in "0123456789+-.eE" for c in t):
        return None
    if not any("0" <= c <= "9" for c in t):
        return None
    if t[0] in "eE+-":
        return None
    # the standard decimal literal: digits [. digits] [e [+-] digits]
    import re
    if not re.fullmatch(r"(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", t):
        return None
    v = float(t)
    return -v if neg else v


def cpython_parse(text):
    try:
        return float(text)
    except ValueError:
        return None


def encode_result(v):
    if v is None:
        return "-"
    if math.isnan(v):
        return "nan"
    return "%016x" % bits_of(v)


def difference_reason(text):
    s = text.strip()  # CPython's own trimming (str.isspace)
    if any(ord(c) > 127 and unicodedata.decimal(c, None) is not None for c in s):
        return "D"
    return None


def parse_texts():
    rng = random.Random(7)
    texts = [
        " 2.5 ", "-inf", "+Infinity", "INF", "-nan", "+nan", "NaN", "nAn", "1_000.5", "_1", "1_",
        "1__0", "1_.5", "5.", ".5", "1e5", "e5", "+-1", "", "+", "-", "1,5", "\u0663", "1e", ".",
        "1.2.3", "1E+05", "--5", "+-5", "-+5", "1e-5", "1e+5", "1e+-5", "0", "-0", "+0", "-0.0",
        "00", "000.000", "0e0", "0e999999", "1e400", "-1e400", "1e-400", "-1e-400", "1e308",
        "1.7976931348623157e308", "1.7976931348623159e308", "1.7976931348623158e308",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9406564584124654e-324",
        "2.2250738585072011e-308", "2.2250738585072012e-308", "9007199254740993",
        "9007199254740993.0000000000000000000001", "1" * 400, "0." + "0" * 400 + "1",
        "1" * 400 + "e-400", "0." + "0" * 330 + "1e330", "1e99999999999999999999",
        "1e-99999999999999999999", "0e-99999999999999999999", "inf_", "in f", "infinit",
        "infinityy", "nan1", "1nan", "0x10", "0b1", "1j", "1.0f", "1d5", " \t\n1\r\x0b\x0c",
        "\u00a01\u3000", "\u20281\u2029", "\u00851\u1680", "\u200b1", "\ufeff1", "\x1c1", "1\x1f",
        "1 2", "1_000_000", "1_0e1_0", "1e_5", "1e5_", "1._5", "1_e5", "+_1", "-_1", "._5",
        "1.0_0", "0_0", "1__", "\uff11", "\u0661\u0662", "1\u0663", "+.5", "-.5", "-5.",
        "+5.e3", ".e3", "5.e", "5e+", "5e-", "5e++3", "e", "E", "_", "__", ". 5", "1 .5",
        "\u22125", "\u2013" + "5", "１", "∞", "+inf inity", "-Infinity", "INFINITY", "iNfInItY",
        "3.14159265358979323846264338327950288419716939937510", "123456789012345678901234567890",
        "0.1e-0", "1E0", "1e00000000000000000000000000001", "-0e-0",
    ]
    for c in WHITE_SPACE + [0x1C, 0x1D, 0x1E, 0x1F, 0x200B, 0x180E, 0xFEFF]:
        texts += [chr(c) + "1.5", "1.5" + chr(c), chr(c) + "-inf" + chr(c), "1" + chr(c) + "5"]
    alphabet = "0123456789" * 3 + "_..eE+- " + "ix\u00a0\u0663"
    for _ in range(2500):
        n = rng.randint(1, 12)
        texts.append("".join(rng.choice(alphabet) for _ in range(n)))
    digits_only = "0123456789_"
    for _ in range(1500):
        a = "".join(rng.choice(digits_only) for _ in range(rng.randint(1, 8)))
        b = "".join(rng.choice(digits_only) for _ in range(rng.randint(0, 8)))
        e = rng.choice(["", "e", "E", "e+", "e-"]) + "".join(
            rng.choice(digits_only) for _ in range(rng.randint(0, 3)))
        sign = rng.choice(["", "+", "-", "+-", " -", "- "])
        texts.append(sign + a + rng.choice([".", "", "._"]) + b + e)
    for _ in range(1500):
        x = from_bits(rng.getrandbits(64))
        if math.isfinite(x):
            texts.append(repr(x))
            texts.append("%.25e" % x)
            texts.append("%.17g" % x)
    seen = set()
    out = []
    for t in texts:
        if t not in seen:
            seen.add(t)
            out.append(t)
    return out


def parse_line(text):
    ours = our_parse(text)
    cp = cpython_parse(text)
    same = encode_result(ours) == encode_result(cp)
    flag = "="
    if not same:
        reason = difference_reason(text)
        if reason is None:
            sys.exit("unexplained difference for %r: ours %r, CPython %r" % (text, ours, cp))
        flag = reason
    enc = text.encode("utf-8").hex() or "~"
    return "%s %s %s" % (enc, encode_result(ours), flag)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    values = double_values()
    with open(os.path.join(OUT_DIR, "format.txt"), "w", newline="\n") as f:
        for v in values:
            f.write(format_line(v) + "\n")
    texts = parse_texts()
    flags = {}
    with open(os.path.join(OUT_DIR, "parse.txt"), "w", newline="\n") as f:
        for t in texts:
            line = parse_line(t)
            flags[line[-1]] = flags.get(line[-1], 0) + 1
            f.write(line + "\n")
    print("format.txt: %d doubles; parse.txt: %d texts %s" % (len(values), len(texts), flags))


if __name__ == "__main__":
    main()
