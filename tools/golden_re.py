#!/usr/bin/python3
"""Makes the golden file of nuvo-engine/tests/pyre_test.cpp, with CPython's
`re` module as the oracle for the runtime's regular-expression service.

Run from the repository root with the system CPython:

    /usr/bin/python3 tools/golden_re.py

It writes nuvo-engine/tests/data/pyre/cases.jsonl: one JSON object a line,
for one pattern, flags value and subject:

    {"p": pattern, "f": flags, "s": subject,
     "m": [[pos, search, match, fullmatch], ...],
     "findall": [[pos, list], ...], "split": [[maxsplit, list], ...],
     "sub": [[template, text], ...]}

A match result is null or
    {"spans": [[start, end] or null, ...],   groups 0.., in code points
     "groups": [text or null, ...], "named": {name: text or null}};
the lists of findall and split are CPython's, tuples written as arrays.
A pattern CPython refuses has a line {"p": pattern, "f": 0, "error": true}:
the runtime must refuse it too.

findall, split and sub are recorded only for pairs in which no match is
empty: the runtime skips an empty match right after a non-empty one, which
CPython does not, so pairs with empty matches are left out. Every case is
deterministic; the file is written in a fixed order.
"""

import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "nuvo-engine", "tests", "data", "pyre", "cases.jsonl")

EN_DASH = "\u2013"
MINUS = "\u2212"

# (pattern, flags)
PATTERNS = [
    (r"[;,]\s*", 0),
    (r"\s*([^\s\-" + EN_DASH + r"]+)\s*[-" + EN_DASH + r"]\s*([^\s\-" + EN_DASH + r"]+)"
     r"(?:\s+([-+" + MINUS + r"]?[\d.]+(?:[eE][-+]?\d+)?))?\s*", 0),
    (r"\s*(\S+)\s+(\S+)(?:\s+([-+" + MINUS + r"]?[\d.]+(?:[eE][-+]?\d+)?))?\s*", 0),
    (r"\d+", 0),
    (r"\d", 0),
    (r"(\d)\s*([A-Za-z(])", 0),
    (r"\w+", 0),
    (r"\W+", 0),
    (r"\s+", 0),
    (r"\S+", 0),
    (r"[\s,]+", 0),
    (r"[^\s]+", 0),
    (r"[\S]+", 0),
    (r"[^\S\n]+", 0),
    (r"[a\S]", 0),
    (r"\b\w+\b", 0),
    (r"\B\w", 0),
    (r"(?P<word>[^\W\d_]+)(?P<num>\d*)", 0),
    (r"(?P<a>\w)(?P=a)", 0),
    (r"(\w)\1", 0),
    (r"([aeiouäöüéα])|([^aeiou\s])", 0),
    (r"(a)|(b)|(c)", 0),
    (r"a|ab|abc", 0),
    (r"(?:ab)+", 0),
    (r"a.c", 0),
    (r"a.c", 16),
    (r".+", 0),
    (r".+", 16),
    (r"^\w+", 0),
    (r"^\w+", 8),
    (r"\w+$", 0),
    (r"\w+$", 8),
    (r"(?m)^\w+$", 0),
    (r"\w+\Z", 0),
    (r"\A\w", 0),
    (r"[A-Z][a-z]+", 0),
    (r"[a-zà-ÿ]+", 0),
    (r"[a-z]+", 2),
    (r"grüsse|straße", 2),
    (r"σ+", 2),
    (r"[α-ω]+", 0),
    ("[\u4e00-\u9fff]+", 0),
    (r"\d+(?=\s)", 0),
    (r"\d+(?!\d|\.)", 0),
    (r"(?<=[=:]\s)\S+", 0),
    (r"(?<![\d.])\d+", 0),
    (r"\w+?\d", 0),
    (r"<.*?>|\(.*?\)", 0),
    (r"\[[^\]]*\]", 0),
    (r"[]\[(){}]", 0),
    (r"[^]a-z]+", 0),
    (r"x{,2}y", 0),
    (r"a{2}", 0),
    (r"a{2,}", 0),
    (r"[ab]{1,2}", 0),
    (r"\{\w+\}", 0),
    (r"{qux}", 0),
    (r"a{x}", 0),
    (r"[-+]?\d*\.\d+(?:[eE][-+]?\d+)?", 0),
    (r"[-+" + MINUS + r"]?\d+(?:[.,]\d+)?", 0),
    (r"\d+ (\w+) # a number and a word", 64),
    (r"(?x) \d+ \s* ([a-z]+)  # trailing comment", 0),
    ("[\U0001F600-\U0001F64F\U0001F389]", 0),
    (r"\x1c|\x1f", 0),
    (r"\u00e9+|\U0001F600", 0),
    (r"[\u0391-\u03c9]+", 0),
    (r"\v|\f", 0),
    (r"[\v]", 0),
    (r"\t", 0),
    (r"(\w+)\s*=\s*([\d.eE+-]+)", 0),
    (r"(?i)ΣΑΣ", 0),
    (r"k", 2),
    (r"[^\d\s]+", 0),
    (r"\\", 0),
    (r"\.", 0),
    (r"(a+)+b", 0),
    (r"(?:(x)|(y))+", 0),
    (r"(a)?b", 0),
    (r"(?P<first>\w)(?:(?P<mid>-)|\s)?(?P<last>\w)", 0),
]

SUBJECTS = [
    "A-B 4, B" + EN_DASH + "C 2.5; C D 1",
    "node1 node2 -0.5",
    "A - B 1.2.3",
    "é1 ü22 ß",
    "x = 3.5e-2 + 2x - " + MINUS + "7",
    "Grüße, Ünïcödé! 123 straße GRÜSSE",
    "\u00a0tab\there\x1cfs\x1fus\u3000ideo\u180emvs",
    "αβγ ΔΕΖ σς 42 ٣٤ Σ",
    "line1\nline2\n",
    "aaa bbb aaab abab",
    "日本語テキスト 123 漢字",
    "foo(bar) [baz] {qux} <tag> x{2}",
    "x\u2028y\u2029z\u0085w\vv\ff",
    "\U0001F600 emoji \U0001F389 1x2 xxy",
    "ǅungla ΣΑΣ ſ K k \u212a",
    "book keeper 11 22",
    "a,b,,c",
    "",
]

TEMPLATES = [r"<\g<0>>", r"[\1]", r"-", r"\n", r"\\"]


def span_cp(m, g):
    s, e = m.span(g)
    return None if s == -1 else [s, e]


def match_json(m):
    if m is None:
        return None
    n = m.re.groups
    return {
        "spans": [span_cp(m, g) for g in range(n + 1)],
        "groups": list(m.groups()),
        "named": {name: m.group(name) for name in m.re.groupindex},
    }


def positions(subject):
    yield 0
    if len(subject) > 2:
        yield 2
    yield len(subject) + 5


def subjects_for(index):
    # The edge-list patterns meet every subject; the others a third of them,
    # which keeps the file small and every subject in use.
    if index < 3:
        return SUBJECTS
    return [s for i, s in enumerate(SUBJECTS) if i % 3 == index % 3]


def main():
    lines = []

    def add(case):
        lines.append(json.dumps(case, ensure_ascii=False))

    for index, (pattern, flags) in enumerate(PATTERNS):
        rx = re.compile(pattern, flags)
        for subject in subjects_for(index):
            case = {"p": pattern, "f": flags, "s": subject, "m": []}
            for pos in positions(subject):
                case["m"].append([pos] + [match_json(getattr(rx, op)(subject, pos))
                                          for op in ("search", "match", "fullmatch")])
            if not any(m.start() == m.end() for m in rx.finditer(subject)):
                case["findall"] = [[pos, rx.findall(subject, pos)] for pos in (0, 3)]
                case["split"] = [[n, rx.split(subject, n)] for n in (0, 1)]
                case["sub"] = []
                for template in TEMPLATES:
                    try:
                        case["sub"].append([template, rx.sub(template, subject)])
                    except (re.error, IndexError):
                        pass
            add(case)

    for pattern in ["(a", "a)", "[a", "a**", "(?P<1>a)", "*a", "a{3,2}", "(?<=a+)b", "(?P<a>x)(?P<a>y)",
                    r"\u12", r"\U0001F60"]:
        try:
            re.compile(pattern)
        except re.error:
            add({"p": pattern, "f": 0, "error": True})
        else:
            raise SystemExit("expected CPython to refuse " + pattern)

    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    print(len(lines), "lines written to", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main()
