#!/usr/bin/python3
"""Pipes request lines through nuvo-figures and checks each printed line, then
plans the figures of every worked example and checks their texts: titles
and captions with balanced parentheses, no formula cut before " as ", no
"..." inside a sentence; every SVG text inside the view box by the fonts'
advance widths; the headline whole or ending in a visible ellipsis; curves
of whole-number sweeps unbroken.

Usage: nuvo_figures_check.py PATH_TO_NUVO_FIGURES
"""
import json
import pathlib
import re
import subprocess
import sys

from figure_reading_faults import plot_frame, texts_of
from figure_text_metrics import outside_view_box
from line_check import printed_lines

ROOT = pathlib.Path(__file__).resolve().parent.parent
PACK = ROOT / "time-series" / "data" / "time_series_pack.json"
INDEX = ROOT / "desktop" / "data" / "time_series_index.json"
# Sweeps over a whole number (a lag, an order, a season length) whose curves
# once fell apart between neighbours of opposite sign.
WHOLE_NUMBER_SWEEPS = {
    "seasonal_indices_additive": "season length",
    "sample_partial_autocorrelation": "the lag k",
    "augmented_dickey_fuller_test": "number of lagged differences",
    "cross_correlation_at_lag": "the lag k",
    "ar_least_squares": "the AR order p",
}
OPERATORS = set("+*/^=<>")

# (request line, expected output line, or a check of the parsed line); blank
# lines print nothing.
CASES = [
    ('{"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7"}}',
     {"outcome": "NEEDS_INPUT", "message": "ar1_forecast needs mu (the process mean). Example: solve('ar1_forecast', "
      "x=58, phi=0.7, mu=50, h=3).", "figures": []}),
    ('not json', {"error": "line 2: Expecting value: line 1 column 1"}),
    ('', None),
    ('[1, 2]', {"error": "line 4: a request is a JSON object"}),
    ('{"key": "no_such_thing", "inputs": {}}',
     {"outcome": "INVALID_INPUT", "message": "unknown capability 'no_such_thing'", "figures": []}),
    # A refusal carries the solve's sentence, quoting what was written.
    ('{"key": "mann_kendall_test", "inputs": {"x": [3, 5, 1e999, 6, 8, 7, 9]}}',
     {"outcome": "INVALID_INPUT", "message": "x: 1e999 is too large for double precision.", "figures": []}),
    ('{"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7", "mu": "50", "h": "3"}, "target": null}',
     lambda line: line["outcome"] == "SOLVED" and line["message"] == "" and line["figures"][0]["kind"] == "sweep_chart"
     and line["figures"][0]["slug"] == "ar1-forecast-live-1"
     and line["figures"][0]["svg"].startswith('<svg class="nuvop" viewBox="0 0 520 340"')
     and all(list(f) == ["kind", "slug", "title", "caption", "svg"] for f in line["figures"])),
]


def worked_examples(pack, index):
    """The request of every worked example, as the capability page sends it."""
    inputs_of = {procedure["key"]: procedure["inputs"] for procedure in pack["procedures"]}
    for key, cap in index["caps"].items():
        example = cap.get("example", {})
        inputs = {}
        for declared in inputs_of[key]:
            value = example.get(declared["symbol"], [""])[0].strip()
            if value:
                inputs[declared["symbol"]] = value
        yield {"key": key, "inputs": inputs, "target": None}


def balanced(text, opening="(", closing=")"):
    depth = 0
    for c in text:
        depth += (c == opening) - (c == closing)
        if depth < 0:
            return False
    return depth == 0


def formula_cuts(meanings):
    """The texts a formula becomes when its last parenthesis is cut off."""
    for meaning in meanings:
        if not meaning.endswith(")") or " (" not in meaning:
            continue
        before = meaning[:meaning.rfind(" (")]
        if OPERATORS & set(before) or " - " in before:
            yield before


def text_faults(text, cuts):
    faults = []
    if not balanced(text):
        faults.append("unbalanced parentheses")
    for subject in re.findall(r"(?:^|[.;:] )([^.;:]*?) as ", text):
        if subject and (subject[-1] in OPERATORS or subject[-1] in "(-"):
            faults.append(f"a formula cut before ' as ': {subject!r}")
    for cut in cuts:
        if (cut[0].upper() + cut[1:] + " as ") in text or (cut + " as ") in text:
            faults.append(f"the formula cut to {cut!r}")
    for at in (m.start() for m in re.finditer(r"\.\.\.", text)):
        elided_item = text[:at].endswith(", ")
        ends_sentence = re.match(r"\.?$|\. ", text[at + 3:]) is not None
        if not (elided_item or ends_sentence):
            faults.append(f"'...' inside a sentence: {text[max(0, at - 30):at + 20]!r}")
    return faults


def headline_fault(svg):
    """The note line (the marker-text class above the plot's frame, or
    anywhere in a figure without one) is whole or ends in a visible ellipsis."""
    frame = plot_frame(svg)
    notes = [t.text for t in texts_of(svg)
             if t.cls == "nuvop-mt" and (frame is None or t.bottom <= frame[2])]
    if not notes:
        return None
    note = notes[0]
    if balanced(note, "[", "]") or note.endswith("..."):
        return None
    return f"headline cut without an ellipsis: {note!r}"


def check_worked_examples(program):
    pack = json.loads(PACK.read_text())
    index = json.loads(INDEX.read_text())
    requests = list(worked_examples(pack, index))
    run = subprocess.run([program, "--stopped-clock"], input="\n".join(json.dumps(r) for r in requests) + "\n",
                         capture_output=True, text=True, timeout=600)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(requests):
        return [f"{len(lines)} lines for {len(requests)} worked examples, status {run.returncode}: {run.stderr}"]
    meanings = {p["key"]: [o["meaning"] for o in p["outputs"]] for p in pack["procedures"]}
    failures = []
    for request, line in zip(requests, lines):
        key = request["key"]
        answer = json.loads(line)
        if answer["outcome"] != "SOLVED" or not answer["figures"]:
            failures.append(f"{key}: {answer['outcome']} with {len(answer['figures'])} figures")
        cuts = list(formula_cuts(meanings[key]))
        for figure in answer["figures"]:
            where = f"{key} {figure['slug']}"
            for part in ("title", "caption"):
                failures += [f"{where} {part}: {fault}" for fault in text_faults(figure[part], cuts)]
            for text, left, right, top, bottom in outside_view_box(figure["svg"]):
                failures.append(f"{where}: {text!r} drawn at x {left:.1f}..{right:.1f}, y {top:.1f}..{bottom:.1f}")
            fault = headline_fault(figure["svg"])
            if fault:
                failures.append(f"{where}: {fault}")
            swept = WHOLE_NUMBER_SWEEPS.get(key)
            if swept and figure["kind"] == "sweep_chart" and figure["title"].endswith(f" as {swept} varies"):
                for d in re.findall(r'<path class="nuvop-c\d?" d="([^"]*)"', figure["svg"]):
                    if d.count("M") != 1:
                        failures.append(f"{where}: the curve over {swept} breaks: {d}")
    return failures


def bad_option_failures(program):
    """nuvo-figures plans with the embedded model only: any other option, a
    pack among them, ends it with its usage line and status 2."""
    usage = "nuvo-figures: usage: nuvo-figures [--stopped-clock]\n"
    failures = []
    for arguments in (["--pack", "."], ["--stopped-clock", "--stopped-clock"], ["--other"]):
        run = subprocess.run([program, *arguments], input="", capture_output=True, text=True, timeout=60)
        if (run.returncode, run.stdout, run.stderr) != (2, "", usage):
            failures.append(f"{arguments}: status {run.returncode}, stdout {run.stdout!r}, stderr {run.stderr!r}")
    return failures


def main():
    expected = [want for _, want in CASES if want is not None]
    printed, failures = printed_lines([sys.argv[1], "--stopped-clock"], [line for line, _ in CASES], len(expected), 120)
    for got, want in zip(printed, expected):
        line = json.loads(got)
        if callable(want):
            if not want(line):
                failures.append("unexpected: " + got[:400])
        elif line != want or list(line) != list(want):
            failures.append(f"got  {got}\nwant {json.dumps(want)}")
    failures += check_worked_examples(sys.argv[1])
    failures += bad_option_failures(sys.argv[1])
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
