#!/usr/bin/python3
"""Pipes request lines through nuvo-figures and checks each printed line.

Usage: nuvo_figures_check.py PATH_TO_NUVO_FIGURES
"""
import json
import subprocess
import sys

# (request line, expected output line, or a check of the parsed line); blank
# lines print nothing.
CASES = [
    ('{"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7"}}', {"outcome": "NEEDS_INPUT", "figures": []}),
    ('not json', {"error": "line 2: Expecting value: line 1 column 1"}),
    ('', None),
    ('[1, 2]', {"error": "line 4: a request is a JSON object"}),
    ('{"key": "no_such_thing", "inputs": {}}', {"outcome": "INVALID_INPUT", "figures": []}),
    ('{"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7", "mu": "50", "h": "3"}, "target": null}',
     lambda line: line["outcome"] == "SOLVED" and line["figures"][0]["kind"] == "sweep_chart"
     and line["figures"][0]["slug"] == "ar1-forecast-live-1"
     and line["figures"][0]["svg"].startswith('<svg class="nuvop" viewBox="0 0 520 340"')
     and all(list(f) == ["kind", "slug", "title", "caption", "svg"] for f in line["figures"])),
]


def main():
    lines = [line for line, _ in CASES]
    run = subprocess.run([sys.argv[1]], input="\n".join(lines), capture_output=True, text=True, timeout=120)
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
        line = json.loads(got)
        if callable(want):
            if not want(line):
                failures.append("unexpected: " + got[:400])
        elif line != want or list(line) != list(want):
            failures.append(f"got  {got}\nwant {json.dumps(want)}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
