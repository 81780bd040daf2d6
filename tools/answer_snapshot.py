#!/usr/bin/python3
"""Prints the answer JSON of every documented request and question, one line each.

Usage: answer_snapshot.py BIN_DIR > snapshot.txt

The requests are the pack's documented forms and their checks, every
procedure's structured example, and the golden cases of the procedure tests;
the questions are the pack's forms and documented questions, read by
nuvo-ask. Save the output before a change that must not alter any answer and
compare it byte for byte afterwards.
"""
import ast
import json
import pathlib
import subprocess
import sys

from pack_texts import ROOT, documented_inputs, documented_questions, input_text, load_pack

GOLDEN = ROOT / "time-series" / "tests" / "data"


def structured_request(example):
    call = ast.parse(example, mode="eval").body
    key = ast.literal_eval(call.args[0])
    inputs = {kw.arg: input_text(ast.literal_eval(kw.value)) for kw in call.keywords}
    return {"key": key, "inputs": inputs}


def golden_requests(symbols):
    for path in sorted(GOLDEN.glob("*/*.jsonl")):
        for line in path.read_text().splitlines():
            case = json.loads(line)
            if "request" in case:
                yield case["request"]
            elif "key" in case and "args" in case and case["key"] in symbols:
                names = symbols[case["key"]]
                yield {"key": case["key"],
                       "inputs": {name: input_text(arg) for name, arg in zip(names, case["args"]) if arg is not None}}


def requests(pack):
    symbols = {p["key"]: [i["symbol"] for i in p["inputs"]] for p in pack["procedures"]}
    for key, inputs in documented_inputs(pack):
        yield {"key": key, "inputs": {k: input_text(v) for k, v in inputs.items()}}
    for procedure in pack["procedures"]:
        yield structured_request(procedure["structured_example"])
    yield from golden_requests(symbols)


def questions(pack):
    yield from documented_questions(pack)
    for case in json.loads((GOLDEN / "documented_questions.json").read_text()):
        yield case["q"]


def run(program, lines):
    text = "\n".join(lines) + "\n"
    done = subprocess.run([program], input=text, capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        sys.exit(f"{program}: {len(answers)} answers for {len(lines)} lines")
    return answers


def main():
    bin_dir = pathlib.Path(sys.argv[1])
    pack = load_pack()
    request_lines = [json.dumps(r) for r in requests(pack)]
    question_lines = [q.replace("\n", " ") for q in questions(pack)]
    for request, answer in zip(request_lines, run(bin_dir / "nuvo-solve", request_lines)):
        print(request)
        print(answer)
    for question, answer in zip(question_lines, run(bin_dir / "nuvo-ask", question_lines)):
        print(question)
        print(answer)


if __name__ == "__main__":
    main()
