#!/usr/bin/python3
"""Makes the golden file of nuvo-engine/tests/py_builtins_test.cpp, with
CPython as the oracle for math.fsum, int() of text, sorted(), min() and max().

Run from the repository root with the system CPython:

    /usr/bin/python3 tools/golden_builtins.py

It writes nuvo-engine/tests/data/builtins/cases.jsonl, one JSON object a line:

    {"op": op, "args": [a, ...], "result": r}  or  {..., "error": kind, "message": m}

op is "fsum", "int" (of the single argument), "sorted", "sorted_reverse",
"min" or "max" (of the list of the arguments). Each argument is a tagged
text: "i:" an int's decimal text, "f:" a float's repr, "s:" a str. The
result is the repr of CPython's answer.

Where this runtime deliberately differs from CPython the cases are left out:
  - fsum of infinities, NaN or sums that overflow (here plain IEEE arithmetic,
    no error);
  - int() of text with non-ASCII digits or with the separators U+001C..U+001F
    (here only ASCII digits and the Unicode White_Space set);
  - sorted() over NaN (here a comparison with NaN fails the sort) and over
    kinds that do not compare (the messages differ);
  - sorted(), min() and max() of lists holding a float and an int beyond
    2**53 within 64 bits (here such a pair is compared through the double).
The file is deterministic.
"""

import json
import math
import os
import random

OUT = os.path.join("nuvo-engine", "tests", "data", "builtins", "cases.jsonl")


def tag(v):
    if isinstance(v, bool):
        raise ValueError("no bools here")
    if isinstance(v, int):
        return "i:%d" % v
    if isinstance(v, float):
        return "f:" + repr(v)
    return "s:" + v


def case(op, args, fn):
    row = {"op": op, "args": [tag(a) for a in args]}
    try:
        row["result"] = repr(fn())
    except ValueError as e:
        row["error"] = "Value"
        row["message"] = str(e)
    return row


def fsum_lists(rng):
    lists = []
    for _ in range(120):
        n = rng.randint(1, 40)
        style = rng.randrange(4)
        if style == 0:  # one scale
            xs = [rng.gauss(0, 1) for _ in range(n)]
        elif style == 1:  # many scales and signs
            xs = [rng.choice([-1, 1]) * rng.random() * 10.0 ** rng.randint(-30, 30) for _ in range(n)]
        elif style == 2:  # heavy cancellation
            base = [rng.random() * 10.0 ** rng.randint(0, 300) for _ in range(n // 2 + 1)]
            xs = base + [-x for x in base] + [rng.random() for _ in range(3)]
            rng.shuffle(xs)
        else:  # ints, tiny and huge floats mixed
            xs = [rng.choice([rng.randint(-10**6, 10**6), rng.random() * 1e-300, rng.random() * 1e300,
                              math.ldexp(1.0, rng.randint(-1074, 1000))]) for _ in range(n)]
        lists.append(xs)
    # Half-way cases across partials.
    for k in range(1, 40):
        lists.append([1.0, 2.0 ** -53, k * 2.0 ** -106])
        lists.append([1.0, 2.0 ** -53, -k * 2.0 ** -106])
        lists.append([2.0 ** 53, 1.0, k * 2.0 ** -60, -(2.0 ** 53)])
    return lists


def int_texts(rng):
    texts = ["0", "-0", "+0", "007", " 42 ", "\t-17\n", "\u3000 12\u2003", "1_000", "1_0_0", "_1", "1_",
             "1__0", "+_1", "-", "+", "", "  ", "12a", "1.0", "1e3", "0x10", "--1", "+-1", " 1 2 ",
             "9223372036854775807", "9223372036854775808", "-9223372036854775808",
             "-9223372036854775809", "1" * 4300, "-" + "9" * 4300, "1" * 4301, "1_" * 4300 + "1",
             "\u00a01\u0085"]
    for _ in range(150):
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 45)))
        if rng.random() < 0.4:
            cut = sorted(rng.sample(range(1, len(digits)), min(3, len(digits) - 1))) if len(digits) > 1 else []
            parts, last = [], 0
            for c in cut:
                parts.append(digits[last:c])
                last = c
            parts.append(digits[last:])
            digits = "_".join(parts)
        sign = rng.choice(["", "", "-", "+"])
        pad = rng.choice(["", " ", "\t", "\n "])
        texts.append(pad + sign + digits + pad)
    return texts


def number_lists(rng):
    lists = []
    pool = [0, 1, -1, 2, 2.0, 1.0, -0.0, 0.0, 0.5, 10**20, 10**20 + 1, 1e20, -(10**30), 2.0**63, 2**63,
            2**63 - 1, -(2**63), 9007199254740993, 9007199254740992.0, -1e-300, 3.25]
    for _ in range(60):
        n = rng.randint(0, 25)
        lists.append([rng.choice(pool) if rng.random() < 0.6 else rng.randint(-5, 5) for _ in range(n)])
    for _ in range(10):
        lists.append(["".join(rng.choice("abAB_z") for _ in range(rng.randint(0, 4))) for _ in range(rng.randint(1, 12))])
    return lists


def main():
    rng = random.Random(20240611)
    rows = []
    for xs in fsum_lists(rng):
        if not all(math.isfinite(x) for x in xs):
            continue
        try:
            result = math.fsum(xs)
        except OverflowError:
            continue
        rows.append({"op": "fsum", "args": [tag(x) for x in xs], "result": repr(result)})
    for text in int_texts(rng):
        rows.append(case("int", [text], lambda: int(text)))
    for xs in number_lists(rng):
        if any(isinstance(x, float) for x in xs) and any(
                isinstance(x, int) and 2**53 < abs(x) < 2**63 for x in xs):
            continue
        rows.append(case("sorted", xs, lambda: sorted(xs)))
        rows.append(case("sorted_reverse", xs, lambda: sorted(xs, reverse=True)))
        if xs:
            rows.append(case("min", xs, lambda: min(xs)))
            rows.append(case("max", xs, lambda: max(xs)))
    for xs in ([math.nan, 1, 2], [1, math.nan, 0], [2.0, math.nan, 3, -1]):
        rows.append(case("min", xs, lambda: min(xs)))
        rows.append(case("max", xs, lambda: max(xs)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as out:
        for row in rows:
            out.write(json.dumps(row, ensure_ascii=False) + "\n")
    print("wrote %d cases to %s" % (len(rows), OUT))


if __name__ == "__main__":
    main()
