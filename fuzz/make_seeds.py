#!/usr/bin/python3
"""Writes the seed corpora of the fuzz harnesses from the model pack.

Usage: make_seeds.py OUT_DIR

OUT_DIR/<harness>/ receives one file a seed: the documented forms and their
checks as requests (json, solve), the documented questions (ask), the words
that follow numbers in those questions (units), the golden pattern cases with
the questions as further subjects (pyre), and the list texts of the forms'
vector inputs (vector_text).
"""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from pack_texts import documented_inputs, documented_questions as questions, input_text, load_pack  # noqa: E402

PATTERN_CASES = ROOT / "nuvo-engine" / "tests" / "data" / "pyre" / "cases.jsonl"
# Flag bits of the pattern harness's first byte, in its order.
PATTERN_FLAGS = [2, 8, 16, 64]


def requests(pack):
    for key, inputs in documented_inputs(pack):
        yield json.dumps({"key": key, "inputs": {k: input_text(v) for k, v in inputs.items()}})
        yield json.dumps({"key": key, "inputs": inputs})


def unit_texts(pack):
    yield from (kind["unit"] for kind in pack["kinds"].values())
    # The time-series pack is dimensionless: the reader's own forms as well.
    yield from ["km/h", "m/s²", "kPa", "°C", "kg*m^2/s^-1", "(m/s)^(1/2)", "N·m**2", "%"]
    for question in questions(pack):
        yield from re.findall(r"\d\s*([^\d\s,.;:]+(?:/[^\d\s,.;:]+)?)", question)


def flags_byte(flags):
    return sum(1 << bit for bit, flag in enumerate(PATTERN_FLAGS) if flags & flag)


def pattern_seed(pattern, flags, replacement, subject):
    return bytes([flags_byte(flags)]) + b"\0".join(s.encode() for s in (pattern, replacement, subject))


def pattern_seeds(pack):
    cases = [json.loads(line) for line in PATTERN_CASES.read_text().split("\n") if line]
    for case in cases:
        replacement = case["sub"][0][0] if case.get("sub") else ""
        yield pattern_seed(case["p"], case["f"], replacement, case.get("s", ""))
    patterns = sorted({(case["p"], case["f"]) for case in cases if "error" not in case})
    for n, question in enumerate(questions(pack)):
        pattern, flags = patterns[n % len(patterns)]
        yield pattern_seed(pattern, flags, r"<\g<0>>", question)


def vector_seeds(pack):
    specs = [(p["key"], i["symbol"]) for p in pack["procedures"] for i in p["inputs"] if i["type"] == "vector"]
    for key, inputs in documented_inputs(pack):
        for symbol, value in inputs.items():
            if (key, symbol) in specs:
                yield bytes([specs.index((key, symbol))]) + input_text(value).encode()


def write(out, name, seeds):
    folder = out / name
    folder.mkdir(parents=True, exist_ok=True)
    distinct = dict.fromkeys(s if isinstance(s, bytes) else s.encode() for s in seeds)
    for n, seed in enumerate(distinct):
        (folder / f"seed-{n:05d}").write_bytes(seed)


def main():
    out = pathlib.Path(sys.argv[1])
    pack = load_pack()
    write(out, "json", requests(pack))
    write(out, "solve", requests(pack))
    write(out, "ask", questions(pack))
    write(out, "units", unit_texts(pack))
    write(out, "pyre", pattern_seeds(pack))
    write(out, "vector_text", vector_seeds(pack))


if __name__ == "__main__":
    main()
