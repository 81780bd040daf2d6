#!/usr/bin/python3
"""Checks that a request in a stream costs nuvo-solve no fixed memory work.

Usage: stream_faults_check.py PATH_TO_NUVO_SOLVE

Runs a few small and medium requests once each in one process, then a stream
of 100 of the same requests in another, and fails when the stream takes more
than a small factor of the first run's minor page faults: a request that
gives its memory back to the system and faults it in again, or rebuilds a
table, pays that on every line of the stream. Counts faults, not time, so a
loaded machine does not make it fail.
"""
import json
import mmap
import os
import random
import subprocess
import sys
import tempfile

STREAM_LENGTH = 100
# The stream may fault in what the few requests alone never reached (other
# lengths' blocks, the allocator's spread); it may not pay again a request.
ALLOWED_FACTOR = 1.5


def requests():
    rng = random.Random(11)
    walk, level = [], 50.0
    for _ in range(10_000):
        level += rng.gauss(0.0, 1.0)
        walk.append(round(level, 2))
    text = lambda values: json.dumps(values)
    short = walk[:2_000]
    asked = [
        ("sample_autocorrelation", {"x": text(short), "k": "5"}),
        ("kpss_test", {"x": text(short), "nlags": "10", "regression": "c"}),
        ("augmented_dickey_fuller_test", {"x": text(short), "p": "4", "regression": "c"}),
        ("simple_exponential_smoothing", {"x": text(walk), "alpha": "0.3"}),
        ("linear_trend_forecast", {"x": text(walk), "h": "1"}),
        ("kalman_filter_local_level", {"x": text(short), "q": "0.5", "r": "2.0", "m0": "50", "p0": "5"}),
        ("ar1_forecast", {"x": "58", "phi": "0.7", "mu": "50", "h": "3"}),
    ]
    return [json.dumps({"key": key, "inputs": inputs}) for key, inputs in asked]


def minor_faults(program, lines):
    """The minor page faults of one nuvo-solve process answering `lines`, and
    the answers' outcomes."""
    with tempfile.TemporaryFile("w+") as given, tempfile.TemporaryFile("w+") as answers:
        given.write("\n".join(lines) + "\n")
        given.seek(0)
        child = subprocess.Popen([program], stdin=given, stdout=answers)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"nuvo-solve ended with status {child.returncode}")
        answers.seek(0)
        outcomes = [json.loads(line).get("outcome") for line in answers]
    return usage.ru_minflt, outcomes


def sanitized(program):
    """Whether the program was built with the address sanitizer, whose
    allocator keeps freed memory in quarantine rather than reusing it."""
    with open(program, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as image:
        return image.find(b"AddressSanitizer") >= 0


def main():
    program = sys.argv[1]
    if sanitized(program):
        print("an address-sanitized build faults in fresh memory for every request: not checked")
        return 0
    few = requests()
    stream = [few[i % len(few)] for i in range(STREAM_LENGTH)]
    few_faults, outcomes = minor_faults(program, few)
    if outcomes != ["SOLVED"] * len(few):
        print(f"the requests are not all solved: {outcomes}")
        return 1
    stream_faults, _ = minor_faults(program, stream)
    print(f"{len(few)} requests: {few_faults} minor faults; a stream of {STREAM_LENGTH}: {stream_faults}")
    if stream_faults > ALLOWED_FACTOR * few_faults:
        print(f"the stream took more than {ALLOWED_FACTOR} times the faults of the requests alone")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
