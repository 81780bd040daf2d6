#!/usr/bin/python3
"""Pipes a few request lines through nuvo-solve and checks each printed line.

Usage: nuvo_solve_check.py PATH_TO_NUVO_SOLVE [PACK]
With PACK, solves relations of the formula test pack instead, and checks how
packs that do not load are refused.
"""
import json
import os
import resource
import subprocess
import sys

from bad_pack_check import bad_start_failures
from line_check import printed_lines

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
    # A byte-order mark that an editor put first is nothing, as before a question.
    ('\ufeff{"key": "no_such_thing", "inputs": {}}',
     {"outcome": "INVALID_INPUT", "message": "unknown capability 'no_such_thing'", "value": None, "unit": None}),
    ('\ufeff', None),
    ('\ufeff{"key": ', {"error": "line 12: Expecting value: line 1 column 9"}),
]

# Relations of the formula test pack: solved for the left-hand side, and for a
# quantity with two closed forms of which the sign rule keeps one.
PACK_CASES = [
    ('{"key": "kinetic_energy", "inputs": {"m": "2 kg", "v": "3 m/s"}}',
     {"outcome": "SOLVED", "message": "", "value": 9.0, "unit": "J", "solved_for": "E",
      "si": [["m", 2.0], ["v", 3.0]], "target": "E", "phrase": "the kinetic energy of the body",
      "assumptions": ["speeds far below the speed of light"], "name": "Kinetic energy", "equation": "E = m v^2 / 2"}),
    ('{"key": "kinetic_energy", "inputs": {"E": "9 J", "m": "2000 g"}, "target": "v"}',
     {"outcome": "SOLVED", "message": "", "value": 3.0, "unit": "m/s", "solved_for": "v",
      "si": [["E", 9.0], ["m", 2.0]], "target": "v", "phrase": "the speed of the body",
      "assumptions": ["speeds far below the speed of light"], "name": "Kinetic energy", "equation": "E = m v^2 / 2"}),
]


def check(command, cases):
    expected = [want for _, want in cases if want is not None]
    printed, failures = printed_lines(command, [line for line, _ in cases], len(expected), 60)
    for got, want in zip(printed, expected):
        answer = json.loads(got)
        if want == "answer":
            if list(answer)[:4] != ["outcome", "message", "value", "unit"]:
                failures.append("not an answer: " + got)
        elif answer != want or list(answer) != list(want):
            failures.append(f"got  {got}\nwant {json.dumps(want)}")
    return failures


# The longest line read whole (2^29 bytes less 48 MiB); a longer one is only
# counted, and the next line is read as usual.
LONGEST_LINE = 486_539_264


def overlong_line_failures(command):
    """A line one byte past the longest, streamed so that this check holds
    none of it, then a request: the first is refused by its length, the
    second answered."""
    run = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    chunk = b" " * (1 << 20)
    remaining = LONGEST_LINE + 1
    while remaining > 0:
        run.stdin.write(chunk[:remaining])
        remaining -= min(remaining, len(chunk))
    out, err = run.communicate(b'\n{"key": "no_such_thing", "inputs": {}}\n', timeout=120)
    printed = out.decode().split("\n")
    want = [json.dumps({"error": f"line 1: the line has {LONGEST_LINE + 1} bytes; at most {LONGEST_LINE} are "
                                 "read, as a longer line could need over 1 GB of memory while it is read"}),
            json.dumps({"outcome": "INVALID_INPUT", "message": "unknown capability 'no_such_thing'",
                        "value": None, "unit": None}), ""]
    got = [json.dumps(json.loads(line)) if line else line for line in printed]
    if run.returncode != 0 or got != want:
        return [f"an overlong line: status {run.returncode}, printed {printed}, want {want}: {err.decode()}"]
    return []


# An address space the program starts in (some 60 MiB) with little room for
# a request, far below the heap budget.
SMALL_ADDRESS_SPACE = 160 << 20


def out_of_memory_failures(command):
    """A request the system has no memory for, under a small address space,
    is refused on its line and the next line is answered."""
    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (SMALL_ADDRESS_SPACE, SMALL_ADDRESS_SPACE))

    unknown = '{"key": "no_such_thing", "inputs": {}}'
    answered = json.dumps({"outcome": "INVALID_INPUT", "message": "unknown capability 'no_such_thing'",
                           "value": None, "unit": None})
    # A sanitized build reserves its shadow memory beyond any such limit: it cannot start there, and
    # says so on its stderr rather than in the run's sanitizer logs, where it would read as a finding.
    quiet_sanitizer = {**os.environ, **{name: os.environ.get(name, "") + ":log_path=stderr"
                                        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS")}}
    start = subprocess.run(command, input=unknown + "\n", capture_output=True, text=True, preexec_fn=limited,
                           env=quiet_sanitizer)
    if start.returncode != 0:
        return []
    x = "[" + ", ".join(["1.5", "2.5"] * 1_500_000) + "]"
    lines = json.dumps({"key": "differencing", "inputs": {"x": x, "d": "1"}}) + "\n" + unknown + "\n"
    run = subprocess.run(command, input=lines, capture_output=True, text=True, preexec_fn=limited, timeout=120)
    want = [json.dumps({"error": "line 1: the request on this line needs more memory than the system gives this "
                                 "program; give fewer or shorter values"}), answered, ""]
    got = [json.dumps(json.loads(line)) if line else line for line in run.stdout.split("\n")]
    if run.returncode != 0 or got != want:
        return [f"out of memory: status {run.returncode}, printed {got[:3]}, want {want}: {run.stderr[:300]}"]
    return []


def main():
    program = sys.argv[1]
    if len(sys.argv) > 2:
        failures = check([program, "--pack", sys.argv[2]], PACK_CASES) + bad_start_failures(program, "nuvo-solve")
    else:
        failures = (check([program], CASES) + overlong_line_failures([program])
                    + out_of_memory_failures([program]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
