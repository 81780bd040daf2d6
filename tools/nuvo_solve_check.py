#!/usr/bin/python3
"""Pipes a few request lines through nuvo-solve and checks each printed line.

Usage: nuvo_solve_check.py PATH_TO_NUVO_SOLVE
"""
import json
import subprocess
import sys

# (request line, expected output line or None for "any answer object"); blank
# lines print nothing.
CASES = [
    ('{"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7"}}',
     {"outcome": "NEEDS_INPUT",
      "message": "ar1_forecast needs mu (the process mean). "
                 "Example: solve('ar1_forecast', x=58, phi=0.7, mu=50, h=3).",
      "value": None, "unit": None}),
    ('{"key": "no_such_thing", "inputs": {}}',
     {"outcome": "INVALID_INPUT", "message": "unknown capability 'no_such_thing'", "value": None, "unit": None}),
    ('not json', {"error": "line 3: Expecting value: line 1 column 1"}),
    ('   ', None),
    ('[1, 2]', {"error": "line 5: a request is a JSON object"}),
    ('{"key": "ar1_forecast", "inputs": {"x": "fifty"}}',
     {"outcome": "INVALID_INPUT", "message": "x='fifty' is not a number.", "value": None, "unit": None}),
    ('{"key": "ar1_forecast", "inputs": {"x": 58, "phi": 0.7, "mu": 50, "h": 3}, "target": "forecast"}', "answer"),
    ('{"key": "ar1_forecast", "inputs": {"x": 58}', {"error": "line 8: Expecting ',' delimiter: line 1 column 44"}),
    ('{"key": "sens_slope", "inputs": {"x": [1, 2, 4]}}', "answer"),
]


def main():
    lines = [line for line, _ in CASES]
    # The last line has no line feed: it is read all the same.
    run = subprocess.run([sys.argv[1]], input="\n".join(lines), capture_output=True, text=True, timeout=60)
    failures = []
    if run.returncode != 0:
        failures.append(f"exit status {run.returncode}: {run.stderr}")
    printed = run.stdout.split("\n")
    if printed[-1] != "":
        failures.append("the output does not end with a line feed")
    printed = printed[:-1]
    expected = [want for _, want in CASES if want is not None]
    if len(printed) != len(expected):
        failures.append(f"{len(printed)} lines printed for {len(expected)} requests:\n" + run.stdout)
    for got, want in zip(printed, expected):
        answer = json.loads(got)
        if want == "answer":
            if list(answer)[:4] != ["outcome", "message", "value", "unit"]:
                failures.append("not an answer: " + got)
        elif answer != want or list(answer) != list(want):
            failures.append(f"got  {got}\nwant {json.dumps(want)}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
