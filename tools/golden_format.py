#!/usr/bin/python3
"""Makes the golden files of nuvo-engine/tests/pyfmt_test.cpp, with CPython as
the oracle for format(value, spec).

Run from anywhere with the system CPython:

    /usr/bin/python3 tools/golden_format.py

It writes two files under nuvo-engine/tests/data/pyfmt/:

format.jsonl: one case a line, a JSON array
    [kind, value, spec, expected, mask, cpython]
  kind    "int", "float", "fraction", "complex", "bool", "str"
  value   int: decimal text; float: repr ("nan", "inf", "-inf" included);
          fraction: "n/d"; complex: "re im" (two reprs); bool: "True"/"False";
          str: the text itself
  spec    the format spec
  expected  ["=", text] for a text, or [error kind, message] for a failure
          ("Value", "Overflow", "Unsupported"; an Overflow has no message)
  mask    "" when this runtime gives what CPython gives; otherwise a code for
          the deliberate difference (MASKS below), which this script checks is
          the explanation: a difference without one stops the script
  cpython what CPython gives, in the form of `expected`, when masked; else null

  CPython 3.11 has no format() for Fractions. Its reference is the decimal
  module for ".Nf" (the exact value, rounded half to even, as Fractions are
  formatted here) and format(float(q), spec) for every other spec, which is the
  presentation this runtime falls back to.

round12.txt: ".12g" on 100,000 doubles, one a line,
    <hex bits of x> <format(x, '.12g')> <hex bits of float(that text)>
  so that rounding to 12 significant digits and reading back can be checked
  bit for bit.

The files are deterministic (fixed seeds).
"""

import decimal
import json
import math
import os
import random
import re
import struct
import sys
from fractions import Fraction

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "nuvo-engine", "tests", "data", "pyfmt")

MASKS = {
    "str": "a str (or any kind without presentations) takes no spec",
    "complex": "each part of a complex number is formatted under the spec (no parentheses)",
    "upper": "float texts are lower case for E, F and G",
    "general": "an empty type in a non-empty float spec is the %g form (12 digits by default)",
    "direct": "a float spec without width, alignment or space sign is read directly: "
              "only a leading '+' and ',' are flags ('-', '#', 'z', '_' are not)",
    "flags": "'#', 'z' and '_' have no effect on a float under a width",
    "char": "'c' ignores sign, '#', grouping and precision",
    "n-group": "grouping is allowed with 'n'",
    "char-align": "a 'c' character is aligned left by default",
    "char-range": "a 'c' value out of range is a Value error, not an Overflow; "
                  "a surrogate has no character in UTF-8 text and is out of range",
    "other-type": "a float type other than e, E, f, F, g, G, % prints the repr",
    "zero-align": "with an explicit alignment the '0' flag leaves the fill alone",
    "zero-group": "zero padding is fill: no separators inside it",
    "refused": "CPython refuses the spec; the float presentation reads what it can",
}

DIGITS = "0123456789"


def decimal_text(n):
    """str(n) without CPython's digit limit (the limit stays on for format())."""
    limit = sys.get_int_max_str_digits()
    sys.set_int_max_str_digits(0)
    try:
        return str(n)
    finally:
        sys.set_int_max_str_digits(limit)


# ------------------------------------------------------ this runtime's rules ----

class Spec:
    pass


def parse_spec(s):
    sp = Spec()
    sp.fill, sp.align, sp.sign = " ", None, "-"
    sp.alternate = sp.zero = False
    sp.width, sp.grouping, sp.precision, sp.type = 0, None, None, ""
    i = 0
    if len(s) >= 2 and s[1] in "<=>^":
        sp.fill, sp.align, i = s[0], s[1], 2
    elif s[:1] and s[0] in "<=>^":
        sp.align, i = s[0], 1
    if s[i:i + 1] and s[i] in "+- ":
        sp.sign, i = s[i], i + 1
    if s[i:i + 1] == "z":
        i += 1
    if s[i:i + 1] == "#":
        sp.alternate, i = True, i + 1
    if s[i:i + 1] == "0":
        sp.zero, i = True, i + 1
    j = i
    while j < len(s) and s[j] in DIGITS:
        j += 1
    if j > i:
        sp.width = int(s[i:j])
        if sp.width > 1048576:
            return None
        i = j
    if s[i:i + 1] in (",", "_"):
        sp.grouping, i = s[i], i + 1
    if s[i:i + 1] == ".":
        i += 1
        j = i
        while j < len(s) and s[j] in DIGITS:
            j += 1
        if j == i or int(s[i:j]) >= 2 ** 32:
            return None
        sp.precision, i = int(s[i:j]), j
    rest = s[i:]
    if len(rest) > 1:
        return None
    sp.type = rest
    if sp.zero and sp.align is None:
        sp.fill, sp.align = "0", "="
    return sp


def pad(sign, prefix, body, sp, default_align):
    length = len(body) + len(prefix) + (1 if sign else 0)
    if sp.width <= length:
        return sign + prefix + body
    d = sp.width - length
    align = sp.align or default_align
    f = sp.fill
    if align == "<":
        return sign + prefix + body + f * d
    if align == ">":
        return f * d + sign + prefix + body
    if align == "=":
        return sign + prefix + f * d + body
    return f * (d // 2) + sign + prefix + body + f * (d - d // 2)


def insert_commas(t):
    start = 1 if t[:1] == "-" else 0
    end = start
    while end < len(t) and t[end] in DIGITS:
        end += 1
    run = t[start:end]
    groups = []
    while len(run) > 3:
        groups.insert(0, run[-3:])
        run = run[:-3]
    groups.insert(0, run)
    return t[:start] + ",".join(groups) + t[end:]


def significant(x, p):
    # C's %g with precision max(p, 1); NaN prints "nan" whatever its sign
    return "nan" if math.isnan(x) else format(x, ".%dg" % max(p, 1))


def fixed(x, p, grouping):
    if math.isnan(x):
        return "nan"
    t = format(x, ".%df" % p)
    return insert_commas(t) if grouping else t


def repr_float(x):
    return "nan" if math.isnan(x) else repr(x)


def unpadded_spec(sp):
    out = ("+" if sp.sign == "+" else "") + (sp.grouping or "")
    if sp.precision is not None:
        out += "." + str(sp.precision)
    return out + sp.type


def complex_parts(z, spec):
    # A "+" joins the parts unless the imaginary text has a sign of its own
    # (a literal reading would give "1.00++2.00j" under "+.2f").
    re_text = format_float(z.real, spec)
    im_text = format_float(z.imag, spec)
    return re_text + ("" if im_text[:1] in ("-", "+") else "+") + im_text + "j"


def format_float(x, spec):
    if spec == "":
        return repr_float(x)
    sp = parse_spec(spec)
    if sp is not None and (sp.width > 0 or sp.align is not None or sp.sign == " "):
        inner = format_float(x, unpadded_spec(sp))
        if inner[:1] in ("-", "+"):
            sign, body = inner[0], inner[1:]
        else:
            sign, body = (" " if sp.sign == " " else ""), inner
        return pad(sign, "", body, sp, ">")
    s = spec
    plus = grouping = False
    if s[:1] == "+":
        plus, s = True, s[1:]
    if s[:1] == ",":
        grouping, s = True, s[1:]
    k = 0
    while k < len(s) and not (s[k] == "%" or ("a" <= s[k] <= "z") or ("A" <= s[k] <= "Z")):
        k += 1
    prec_part, type_part = s[:k], s[k:]
    p = None
    if len(prec_part) > 1 and prec_part[0] == ".":
        digits = prec_part[1:]
        if digits[:1] == "+":
            digits = digits[1:]
        if digits and all(c in DIGITS for c in digits):
            p = int(digits)
    if type_part == "":
        out = significant(x, 12 if p is None else p)
        if grouping:
            out = insert_commas(out)
    elif type_part == "%":
        out = fixed(100.0 * x, 6 if p is None else p, grouping) + "%"
    elif type_part in ("e", "E"):
        out = "nan" if math.isnan(x) else format(x, ".%de" % (6 if p is None else p))
    elif type_part in ("f", "F"):
        out = fixed(x, 6 if p is None else p, grouping)
    elif type_part in ("g", "G"):
        out = significant(x, 6 if p is None else p)
        if grouping:
            out = insert_commas(out)
    else:
        out = repr_float(x)
    if plus and not out.startswith("-"):
        out = "+" + out
    return out


FALLBACK = object()


def format_int(n, spec):
    """("=", text), (kind, message) or FALLBACK."""
    sp = parse_spec(spec)
    if sp is None:
        return FALLBACK
    t = sp.type
    bases = {"": 10, "d": 10, "n": 10, "b": 2, "o": 8, "x": 16, "X": 16}
    if t == "c":
        if not (0 <= n <= 1114111) or 55296 <= n <= 57343:
            return ("Value", "%c arg not in range(0x110000)")
        return ("=", pad("", "", chr(n), sp, "<"))
    if t not in bases:
        return FALLBACK
    base = bases[t]
    if sp.precision is not None:
        return ("Value", "Precision not allowed in integer format specifier")
    if sp.grouping == "," and base != 10:
        return ("Value", "Cannot specify ',' with '%s'." % t)
    m = abs(n)
    if base == 10:
        bits = m.bit_length()
        if bits > 14288 or (bits > 14284 and len(decimal_text(m)) > 4300):
            return ("Value", "Exceeds the limit (4300 digits) for integer string conversion; "
                             "use sys.set_int_max_str_digits() to increase the limit")
        digits = str(m)
    else:
        digits = {2: "{:b}", 8: "{:o}", 16: "{:x}"}[base].format(m)
        if t == "X":
            digits = digits.upper()
    if sp.grouping:
        every = 3 if base == 10 else 4
        groups = []
        while len(digits) > every:
            groups.insert(0, digits[-every:])
            digits = digits[:-every]
        groups.insert(0, digits)
        digits = sp.grouping.join(groups)
    sign = "-" if n < 0 else (" " if sp.sign == " " else "+" if sp.sign == "+" else "")
    prefix = {"b": "0b", "o": "0o", "x": "0x", "X": "0X"}.get(t, "") if sp.alternate else ""
    return ("=", pad(sign, prefix, digits, sp, ">"))


def fraction_fixed(q, spec):
    if len(spec) < 3 or spec[0] != "." or spec[-1] != "f":
        return None
    mid = spec[1:-1]
    if mid[:1] == "+":
        mid = mid[1:]
    if not mid or not all(c in DIGITS for c in mid):
        return None
    p = int(mid)
    scaled = q * 10 ** p
    r = scaled.numerator // scaled.denominator
    rem = scaled - r
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and r % 2 == 1):
        r += 1
    digits = str(abs(r)).rjust(p + 1, "0")
    text = digits[:-p] + "." + digits[-p:] if p > 0 else digits
    return ("-" if r < 0 or (r == 0 and q < 0) else "") + text


def ours(value, spec):
    """This runtime's py_format, rule by rule."""
    if isinstance(value, bool):
        if spec == "":
            return ("=", str(value))
        value = int(value)
    if isinstance(value, int):
        got = format_int(value, spec)
        if got is not FALLBACK:
            return got
        try:
            x = float(value)
        except OverflowError:
            return ("Overflow", "")
        return ("=", format_float(x, spec))
    if isinstance(value, float):
        return ("=", format_float(value, spec))
    if isinstance(value, complex):
        if spec == "":
            return ("=", repr(value))
        sp = parse_spec(spec)
        if sp is None or not (sp.width > 0 or sp.align is not None or sp.sign == " "):
            return ("=", complex_parts(value, spec))
        text = complex_parts(value, unpadded_spec(sp))
        sign = " " if sp.sign == " " and text[:1] not in ("-", "+") else ""
        return ("=", pad(sign, "", text, sp, ">"))
    if isinstance(value, Fraction):
        if spec == "":
            return ("=", str(value))
        exact = fraction_fixed(value, spec)
        return ("=", exact if exact is not None else format_float(float(value), spec))
    if spec == "":
        return ("=", str(value))
    return ("Unsupported", "format spec %s for this value" % spec)


# ---------------------------------------------------------------- CPython ----

def cpython(value, spec):
    try:
        if isinstance(value, Fraction):
            m = re.fullmatch(r"\.\+?(\d+)f", spec)
            if m:
                with decimal.localcontext() as ctx:
                    ctx.prec = 4000
                    d = decimal.Decimal(value.numerator) / decimal.Decimal(value.denominator)
                return ("=", format(d, "." + m.group(1) + "f"))
            if spec == "":
                return ("=", format(value, ""))
            value = float(value)
        return ("=", format(value, spec))
    except ValueError as e:
        return ("Value", str(e))
    except OverflowError as e:
        return ("Overflow", str(e))
    except TypeError as e:
        return ("Type", str(e))


def float_presentation(value, spec):
    """The double that the float presentation formats, or None."""
    if isinstance(value, (str, complex)) or spec == "":
        return None
    if isinstance(value, Fraction):
        return None if fraction_fixed(value, spec) is not None else float(value)
    if isinstance(value, float):
        return value
    if format_int(int(value), spec) is not FALLBACK:
        return None
    try:
        return float(value)
    except OverflowError:
        return None


def mask_of(value, spec, mine, theirs):
    """The deliberate difference explaining mine != theirs, or None."""
    if isinstance(value, str):
        return "str" if spec else None
    if isinstance(value, complex):
        return "complex" if spec else None
    sp = parse_spec(spec)
    if sp is not None and sp.zero and (spec[:1] in "<=>^" or spec[1:2] in "<=>^") and sp.fill != "0":
        return "zero-align"
    x = float_presentation(value, spec)
    if x is not None:
        if theirs[0] == "=" and mine[0] == "=" and sp is not None and sp.type in "EFG" \
                and sp.type and mine[1] == theirs[1].lower():
            return "upper"
        if sp is not None and sp.type == "" and mine[0] == "=":
            g_spec = spec + ("g" if sp.precision is not None else ".12g")
            if cpython(x, g_spec) == mine:
                return "general"
        if sp is not None and sp.zero and sp.grouping:
            return "zero-group"
        if sp is not None and sp.type not in ("", "e", "E", "f", "F", "g", "G", "%") \
                and repr_float(abs(x)) in mine[1]:
            return "other-type"
        if theirs[0] != "=" and mine[0] == "=":
            return "refused"
        padded = sp is not None and (sp.width > 0 or sp.align is not None or sp.sign == " ")
        if not padded and re.search(r"[-#z_]", spec.lstrip("+,")):
            return "direct"
        if padded and (sp.alternate or sp.grouping == "_" or "z" in spec):
            return "flags"
        return None
    if sp is not None and sp.type == "c" and mine[0] == "Value" and (
            theirs[0] == "Overflow" or 0xD800 <= value <= 0xDFFF):
        return "char-range"
    if sp is not None and sp.type == "c" and sp.align is None and mine[0] == theirs[0] == "=" \
            and mine[1].strip() == theirs[1].strip():
        return "char-align"
    if mine[0] == "Overflow" and theirs[0] in ("Value", "Type"):
        return "refused"
    if sp is not None and sp.type == "c" and theirs[0] != "=" and \
            (sp.sign != "-" or sp.alternate or sp.grouping or sp.precision is not None):
        return "char"
    if sp is not None and theirs[0] != "=" and mine[0] == "=":
        if sp.type == "n" and sp.grouping:
            return "n-group"
        if "z" in spec:
            return "refused"
    if sp is not None and sp.zero and sp.grouping:
        return "zero-group"
    return None


# ----------------------------------------------------------------- sweeps ----

PART_EXAMPLES = [
    (True, ""), (True, "d"), (5, ""), (-42, "08"), (42, "#010x"), (255, "#X"), (-255, "#x"),
    (1234567, ","), (1234567, "_"), (65535, "_x"), (65536, "_x"), (255, ",x"), (5, ".2d"),
    (1114112, "c"), (65, "c"), (65, ">3c"), (5, ".2f"), (5, "abc"), (42, "<08"), (42, "*^7"),
    (3.14159, ".2f"), (0.125, ".2f"), (2.675, ".2f"), (-0.0, ".1f"), (1234567.891, ",.2f"),
    (0.25, "%"), (0.25, ".1%"), (1.5, "-.2f"), (1.5, "#.2f"), (1.5, "z.2f"), (123456.0, "e"),
    (123456.0, "E"), (math.inf, "F"), (1 / 3, ""), (1 / 3, "+"), (1.0, ".3"), (1.5, "10"),
    (1.5, "+10.2f"), (1.5, " "), (-1.5, "=+8.2f"), (complex(1, 2), ".1f"),
    (complex(1, -2), ""), (Fraction(1, 3), ".5f"), (Fraction(5, 2), ".0f"),
    (Fraction(7, 2), ".0f"), (Fraction(-1, 1000), ".2f"), (Fraction(1, 3), "e"), ("abc", "10"),
    (10 ** 5000, ""), (10 ** 5000, "d"),
]

INT_SPECS = [
    "", "d", "n", "b", "o", "x", "X", "#b", "#o", "#x", "#X", "c", ",", "_", ",d", "_d", "_b",
    "_o", "_x", "_X", ",x", ",b", "+", "-", " ", "+d", " d", "-d", "10", "10d", "<10", ">10",
    "^10", "=10", "^11", "010", "0=10", "x<10", "\u00e9^11", "+010", " 010", "-010", "#010x",
    "#08b", "#-10o", "+#x", ",n", "_n", ",c", "+c", "#c", ".3c", "5c", "^5c", "08,", "012,",
    "010_x", "09_", ".2d", ".0", "10.2", "z", "zd", "#d", "s", ".3s", "abc", "1.2.3", ".", "..2f",
    ".2ff", "10.", "e", "E", ".3e", "f", ".2f", ",.2f", "%", "g", "G", ".12g", "+.12g", "=+10",
    "*^+9", "0<8", "<08",
]

FLOAT_SPECS = [
    "", "f", ".0f", ".1f", ".3f", ".12f", ".20f", "e", ".0e", ".3e", ".16e", "%", ".0%", ".1%",
    "g", ".0g", ".1g", ".6g", ".12g", ".17g", ".25g", "E", ".3E", "F", ".3F", "G", ".3G", ".0",
    ".1", ".3", ".6", ".12", ".17", ",", "+", "+,", ",.3f", ",g", ",.12g", ",e", "+.3e",
    "+,.1f", "+.12g", ".+3f", "12.3f", "<12.3f", "^12.3e", "=12.3f", ">+12.3", " .3f", " 12",
    " ", "10", "+10", "010", "012.3f", "012,.1f", "*>14,.2f", "\u00e9^12.2f", "_.2f",
    "10_.2f", "z", "z.2f", "z10.2f", "#", "#10", "#.0f", "#g", "#10.0f", "-", "-.2f",
    "-10.2f", "s", ".3s", "n", "d", "x", "c", "abc", "1.2.3", ".", "..2f", ".2ff", "10.", ".f",
    ".-2f", "+-.2f", ",+.2f", "0", "=", "<", "%10",
]

INTS = [0, 1, -1, 5, 42, -42, 65, 255, -255, 1000, 1234567, -1234567, 65535, 65536, 1114111,
        1114112, 55296, 233, 0x1F600, 2 ** 53 + 1, 2 ** 63 - 1, -2 ** 63]
BIG_INTS = [2 ** 63, -2 ** 63 - 1, 2 ** 64, 10 ** 20, -10 ** 30 - 7, 2 ** 200 + 1, -(2 ** 100),
            10 ** 400]
FLOATS = [0.0, -0.0, 1.5, -1.5, 3.14159, 0.125, 2.675, 1234567.891, 0.25, 123456.0, 1 / 3,
          2 / 3, 1.0, 100.0, 1e16, 1e-05, 1e22, 5e-324, 1e-310, 2.2250738585072014e-308,
          1.7976931348623157e308, math.inf, -math.inf, math.nan, 0.1 + 0.2, 9.995, -0.0004,
          1e100, -123.456, 0.5, 2.5, 999999.5, 1e15, 12345678901234.5]
FRACTIONS = [Fraction(1, 3), Fraction(5, 2), Fraction(7, 2), Fraction(-1, 1000), Fraction(-5, 2),
             Fraction(2, 3), Fraction(1, 8), Fraction(-7, 3), Fraction(10 ** 30, 7),
             Fraction(1, 10 ** 20), Fraction(0), Fraction(3), Fraction(-3, 8)]
FRACTION_SPECS = ["", ".0f", ".1f", ".2f", ".5f", ".+2f", ".25f", ".2F", ".+f", ".-2f", "f",
                  "e", ".3e", "g", ".12g", "10.2f", "%", ".1%", ",.2f", "+.2f"]
COMPLEXES = [complex(1, 2), complex(1, -2), complex(-0.0, 0.0), complex(1.5, math.nan),
             complex(0, 1)]
COMPLEX_SPECS = ["", ".1f", "e", ".3g", "+.2f", "10.1f", "<20.2f", " .1f", ".12g", "g", "10"]
STRS = ["", "abc", "\u00e4\u00df"]
STR_SPECS = ["", "10", "<5", "s", ".2"]
BIG_DIGITS = [10 ** 4299, 10 ** 4300, -(2 ** 14289), 2 ** 14284]
BIG_DIGIT_SPECS = ["", "d", ",", "_", "+", "n", "30"]


def cases():
    out = list(PART_EXAMPLES)
    for n in INTS + BIG_INTS + [True, False]:
        out += [(n, s) for s in INT_SPECS]
    for x in FLOATS + [5, -42, 2 ** 64, True]:
        out += [(x, s) for s in FLOAT_SPECS]
    out += [(q, s) for q in FRACTIONS for s in FRACTION_SPECS + FLOAT_SPECS[:40]]
    out += [(c, s) for c in COMPLEXES for s in COMPLEX_SPECS]
    out += [(t, s) for t in STRS for s in STR_SPECS]
    out += [(n, s) for n in BIG_DIGITS for s in BIG_DIGIT_SPECS]
    out.append((2 ** 14289, "x"))
    seen = set()
    unique = []
    for v, s in out:
        if isinstance(v, float):
            key = ("float", bits_of(v), s)
        elif isinstance(v, complex):
            key = ("complex", bits_of(v.real), bits_of(v.imag), s)
        else:
            key = (type(v).__name__, v, s)
        if key not in seen:
            seen.add(key)
            unique.append((v, s))
    return unique


def encode_value(v):
    if isinstance(v, bool):
        return "bool", str(v)
    if isinstance(v, int):
        return "int", decimal_text(v)
    if isinstance(v, float):
        return "float", repr_float(v)
    if isinstance(v, Fraction):
        return "fraction", "%d/%d" % (v.numerator, v.denominator)
    if isinstance(v, complex):
        return "complex", "%s %s" % (repr_float(v.real), repr_float(v.imag))
    return "str", v


def format_lines():
    counts = {}
    lines = []
    for v, spec in cases():
        mine = ours(v, spec)
        theirs = cpython(v, spec)
        same = mine == theirs or (mine[0] == "Overflow" and theirs[0] == "Overflow")
        mask = ""
        if not same:
            mask = mask_of(v, spec, mine, theirs)
            if mask is None:
                sys.exit("unexplained difference for format(%r, %r): ours %r, CPython %r"
                         % (v, spec, mine, theirs))
            counts[mask] = counts.get(mask, 0) + 1
        kind, text = encode_value(v)
        # a lone surrogate has no UTF-8 form: written as its escape
        theirs = [t.encode("utf-8", "backslashreplace").decode("utf-8") for t in theirs]
        row = [kind, text, spec, list(mine), mask, theirs if mask else None]
        lines.append(json.dumps(row, ensure_ascii=False))
    return lines, counts


# ---------------------------------------------------------------- round12 ----

def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def round12_values():
    rng = random.Random(1204)
    values = [0.0, -0.0, math.inf, -math.inf, 5e-324, -5e-324, 1.7976931348623157e308,
              2.2250738585072014e-308, 2 / 3, 0.1 + 0.2]
    # ties and carries at the 12th digit: d1...d12 5 and 999999999999.5 at many scales
    while len(values) < 15000:
        mant = rng.randint(10 ** 12, 10 ** 13 - 1) // 10 * 10 + 5
        x = float("%de%d" % (mant, rng.randint(-320, 300)))
        values += [x, math.nextafter(x, 0), math.nextafter(x, math.inf)]
    for e in range(-300, 300, 3):
        x = float("9999999999995e%d" % e)
        values += [x, math.nextafter(x, 0), math.nextafter(x, math.inf)]
    while len(values) < 40000:  # results of ordinary arithmetic
        values.append(rng.uniform(-1, 1) * 10 ** rng.randint(-12, 15))
    while len(values) < 60000:  # few digits, as typed
        values.append(float("%de%d" % (rng.randint(1, 10 ** rng.randint(1, 16)),
                                       rng.randint(-20, 20))) * rng.choice((1, -1)))
    while len(values) < 100000:  # any finite double
        x = from_bits(rng.getrandbits(64))
        if math.isfinite(x):
            values.append(x)
    return values[:100000]


def round12_lines():
    lines = []
    for x in round12_values():
        text = format(x, ".12g")
        lines.append("%016x %s %016x" % (bits_of(x), text, bits_of(float(text))))
    return lines


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    lines, counts = format_lines()
    with open(os.path.join(OUT_DIR, "format.jsonl"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    r12 = round12_lines()
    with open(os.path.join(OUT_DIR, "round12.txt"), "w", newline="\n") as f:
        f.write("\n".join(r12) + "\n")
    print("format.jsonl: %d cases, masked %s; round12.txt: %d doubles"
          % (len(lines), counts, len(r12)))


if __name__ == "__main__":
    main()
