#!/usr/bin/python3
"""Pipes a few questions through nuvo-ask and checks each printed line.

Usage: nuvo_ask_check.py PATH_TO_NUVO_ASK [PACK]
With PACK, asks the formula test pack's questions of that pack instead, and
checks how packs that do not load are refused.
"""
import json
import sys

from bad_pack_check import bad_start_failures
from line_check import printed_lines

# (question line, the members the answer line must have); every line, a blank
# one too, prints one answer.
CASES = [
    ("Forecast 4 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.",
     {"capability": "ar1_forecast", "inputs": {"h": 4.0, "mu": 50.0, "phi": 0.7, "x": 58.0}, "reading": "form",
      "outcome": "SOLVED"}),
    # A byte-order mark that an editor or the clipboard put first is nothing.
    ("\ufeffForecast 4 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.",
     {"capability": "ar1_forecast", "inputs": {"h": 4.0, "mu": 50.0, "phi": 0.7, "x": 58.0}, "reading": "form",
      "outcome": "SOLVED"}),
    ("", {"outcome": "UNRECOGNIZED_FORMAT", "message": "Type a question, e.g. one of the documented examples."}),
    ("\ufeff", {"outcome": "UNRECOGNIZED_FORMAT", "message": "Type a question, e.g. one of the documented examples."}),
    ("x" * 2001, {"outcome": "INVALID_INPUT", "message": "The question is longer than 2000 characters."}),
    ("What is the 5?", {"outcome": "UNRECOGNIZED_FORMAT"}),
    # Digits of another script and a power are not read in part: the values
    # the reader cannot read are counted, and nothing is solved without them.
    ("Find Sen's slope of 12, 14, 13, 17, 16, 19, 25.",
     {"capability": "sens_slope", "inputs": {"x": [12.0, 14.0, 13.0, 17.0, 16.0, 19.0, 25.0]}, "outcome": "SOLVED"}),
    ("Find Sen's slope of \uff11\uff12, \uff11\uff14, 13, 17, 16, 19, 25.", {
        "capability": "sens_slope", "inputs": {"x": [13.0, 17.0, 16.0, 19.0, 25.0]}, "outcome": "NEEDS_INPUT",
        "message": "This looks like Sen's slope (Theil-Sen trend), but the question could not be read completely "
                   "(2 stated value(s) could not be placed). Check the inputs and solve it from the form."}),
    ("Find Sen's slope of \u0661\u0662, \u0661\u0664, 13, 17, 16, 19, 25.",
     {"capability": "sens_slope", "inputs": {"x": [13.0, 17.0, 16.0, 19.0, 25.0]}, "outcome": "NEEDS_INPUT"}),
    ("Find Sen's slope of 12, 14, 13, 17, 16, 19, 10^3.",
     {"capability": "sens_slope", "inputs": {"x": [12.0, 14.0, 13.0, 17.0, 16.0, 19.0]}, "outcome": "NEEDS_INPUT"}),
    # A number past the double range, or a whole number past the 64-bit
    # integers for an integer input, is refused quoting what was typed.
    ("Mann-Kendall trend test of 3, 5, 1e999, 6, 8, 7, 9",
     {"capability": "mann_kendall_test", "outcome": "INVALID_INPUT",
      "inputs": {"x": [3.0, 5.0, "1e999", 6.0, 8.0, 7.0, 9.0]},
      "message": "x: '1e999' is too large for double precision."}),
    ("Forecast 99999999999999999999 periods ahead with the drift method for 100, 104, 103, 109, 112.",
     {"capability": "drift_forecast", "inputs": {"x": [100.0, 104.0, 103.0, 109.0, 112.0], "h": "99999999999999999999"},
      "outcome": "INVALID_INPUT",
      "message": "h: expected a whole number written exactly, got '99999999999999999999'."}),
]

# Questions of the formula test pack: one read through its documented form,
# one through the words, which the pack's procedure also reads completely:
# the complete formula reading answers alone.
PACK_CASES = [
    ("What is the kinetic energy of a 5 kg ball moving at 4 m/s?",
     {"capability": "kinetic_energy", "kind": "formula", "inputs": {"m": "5 kg", "v": "4 m/s"}, "target": "E",
      "reading": "form", "outcome": "SOLVED"}),
    ("A 2 kg ball moves at 3 m/s. What is its kinetic energy?",
     {"capability": "kinetic_energy", "kind": "formula", "inputs": {"m": "2 kg", "v": "3 m/s"}, "target": "E",
      "reading": "reader", "outcome": "SOLVED"}),
]


def check(command, cases):
    printed, failures = printed_lines(command, [q for q, _ in cases], len(cases), 60)
    for got, (_, want) in zip(printed, cases):
        answer = json.loads(got)
        for key, value in want.items():
            if answer.get(key) != value:
                failures.append(f"{key}: got {answer.get(key)!r}, want {value!r} in {got}")
    return failures


def main():
    program = sys.argv[1]
    if len(sys.argv) > 2:
        failures = check([program, "--pack", sys.argv[2]], PACK_CASES) + bad_start_failures(program, "nuvo-ask")
    else:
        failures = check([program], CASES)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
