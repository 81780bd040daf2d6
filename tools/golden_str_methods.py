#!/usr/bin/python3
"""Makes the golden file of nuvo-engine/tests/py_str_methods_test.cpp, with
CPython as the oracle for the str methods.

Run from the repository root with the system CPython:

    /usr/bin/python3 tools/golden_str_methods.py

It writes nuvo-engine/tests/data/str_methods/cases.jsonl, one JSON object a
line, of two forms:

    {"text": t, "method": m, "args": [...], "result": r}
        t.m(*args) gives r: a str, an int, a bool or a list of str, or
        {"error": "Value", "message": ...} for a failure.
    {"text": t, "upper": u, "lower": l, "title": ti, "flags": {m: f, ...}}
        a sweep over a run of code points: t.upper(), t.lower(), t.title()
        and, for each predicate m, m applied to each character of t alone; f
        holds one letter per character: "1" True, "0" False, "?" not checked.

Where this runtime's str methods deliberately differ from CPython, the script
either leaves the case out or computes the runtime's rule from CPython's own
Unicode data:
  - title() cuts only at U+0020 and upper-cases (not title-cases) the first
    character of each piece: computed here from CPython's upper() and lower();
  - isupper()/islower() ask for a letter (Unicode Alphabetic) and no character
    of the opposite case: computed from CPython's per-character islower() and
    isupper(); CPython has no Alphabetic query, so a character that is not a
    letter (category L*) nor surely outside Alphabetic is "?";
  - white space is the Unicode White_Space set, which CPython's isspace()
    widens by U+001C..U+001F: those four are left out of the texts;
  - find, index and count take no end argument here, replace no count and
    split no maxsplit, and an empty sep of split() is not a CPython call: none
    of these is generated.
The sweeps cover code points assigned in CPython's Unicode version (14); the
few characters whose case properties changed in Unicode 15, this system's ICU
version, are "?". The file is deterministic.
"""

import json
import os
import sys
import unicodedata

OUT = os.path.join("nuvo-engine", "tests", "data", "str_methods", "cases.jsonl")

CPYTHON_ONLY_SPACE = set("\x1c\x1d\x1e\x1f")

# Blocks with case mappings, special casings, letters and white space.
SWEEP_RANGES = [
    (0x0000, 0x0600), (0x10A0, 0x1100), (0x13A0, 0x1400), (0x1C80, 0x1CC0),
    (0x1D00, 0x2200), (0x2460, 0x2500), (0x2C00, 0x2D30), (0x3000, 0x3040),
    (0xA640, 0xA6A0), (0xA720, 0xA800), (0xAB30, 0xABC0), (0xFB00, 0xFB60),
    (0xFF00, 0xFF60), (0x10400, 0x10500), (0x1E900, 0x1E960),
]
CHUNK = 48

# Categories that never carry the Alphabetic property.
NOT_ALPHABETIC = {"Nd", "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po",
                  "Sm", "Sc", "Sk", "Zs", "Zl", "Zp", "Cc", "Cf", "Co"}

SAMPLES = [
    "", "a", "Hello, World", "  spaced\tout \n", "straße", "ΣΑΣ ΟΔΟΣ", "ὈΔΥΣΣΕΎΣ",
    "ΑΣ. Σ ΣΑ", "İstanbul ıi", "ﬁne ﬂow ﬀ", "և Ǆemal ǅ ǆ", "ᏣᎳᎩ ꮳꮃ", "ŉ ǰ ΐ ẞ",
    "日本語 テキスト", "😀 emoji 𝐀𝐁", "𐐀𐐨 deseret", "ǈa Ǌb", "xyzzy", "42", "-17",
    "+3.5", "a\u0301e\u0301", "\u3000 wide\u2003space\u00a0", "line\u2028break\u2029",
    "ab,cd,,ef,", "ééé", "Ωmega ohm", "KELVIN K", "Ⅻ ⅻ Ⓐⓐ",
]

SEARCHES = [("l", None), ("é", None), ("é", 2), ("é", -2), ("", None), ("", 3),
            ("", -1), ("ab", 1), ("Σ", None), ("ﬁ", 0), ("😀", None), ("x", 100)]


def runtime_title(text):
    pieces = []
    for piece in text.split(" "):
        first = piece[:1]
        pieces.append(first.upper() + piece.lower()[len(first.lower()):])
    return " ".join(pieces)


def runtime_alpha(c):
    category = unicodedata.category(c)
    if category.startswith("L"):
        return "1"
    return "0" if category in NOT_ALPHABETIC else "?"


# Modifier letters that became Lowercase in Unicode 15 (this system's ICU),
# after CPython's Unicode 14.
LOWERCASE_SINCE_15 = set("\u10fc\ua7f2\ua7f3\ua7f4\uab69")


def runtime_cased(c, opposite_case):
    if c in LOWERCASE_SINCE_15:
        return "?"
    if opposite_case(c):
        return "0"
    return runtime_alpha(c)


def flag(b):
    return "1" if b else "0"


def sweep_line(text):
    return {
        "text": text,
        "upper": text.upper(),
        "lower": text.lower(),
        "title": runtime_title(text),
        "flags": {
            "isalpha": "".join(runtime_alpha(c) for c in text),
            "isupper": "".join(runtime_cased(c, str.islower) for c in text),
            "islower": "".join(runtime_cased(c, str.isupper) for c in text),
            "isspace": "".join(flag(c.isspace()) for c in text),
        },
    }


def call(text, method, *args):
    try:
        result = getattr(str, method)(text, *args)
    except ValueError as e:
        result = {"error": "Value", "message": str(e)}
    return {"text": text, "method": method, "args": list(args), "result": result}


def sweep_chunks():
    for lo, hi in SWEEP_RANGES:
        chars = [chr(cp) for cp in range(lo, hi)
                 if unicodedata.category(chr(cp)) not in ("Cn", "Cs")
                 and chr(cp) not in CPYTHON_ONLY_SPACE]
        for k in range(0, len(chars), CHUNK):
            yield "".join(chars[k:k + CHUNK])


def lines():
    for text in sweep_chunks():
        yield sweep_line(text)
    for text in SAMPLES:
        for method in ("upper", "lower", "split", "strip", "lstrip", "rstrip",
                       "isalpha", "isascii", "isdigit", "isspace"):
            yield call(text, method)
        yield {"text": text, "method": "title", "args": [], "result": runtime_title(text)}
        letters = [runtime_alpha(c) for c in text]
        if "1" in letters or "?" not in letters:
            for method, opposite in (("isupper", str.islower), ("islower", str.isupper)):
                yield {"text": text, "method": method, "args": [],
                       "result": "1" in letters and not any(opposite(c) for c in text)}
        for sub, start in SEARCHES:
            args = (sub,) if start is None else (sub, start)
            for method in ("find", "index", "count"):
                yield call(text, method, *args)
        for sep in (",", "é", " ", "Σ"):
            yield call(text, "split", sep)
        for old, new in (("é", "e"), ("", "|"), ("Σ", "σς"), ("ab", "")):
            yield call(text, "replace", old, new)
        for chars in ("a", "é ", " \t\nxyz", "Σ"):
            yield call(text, "strip", chars)
        yield call("·", "join", list(text))
        for width in (0, 5, 12, 13):
            for method, fill in (("center", "·"), ("center", "*"), ("ljust", "é"), ("rjust", "😀")):
                yield call(text, method, width, fill)
            yield call(text, "zfill", width)


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        for line in lines():
            out.write(json.dumps(line, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
