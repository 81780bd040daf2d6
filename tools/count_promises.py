#!/usr/bin/python3
"""Runs each counted procedure at the count its refusal names and one past it.

Usage: count_promises.py [--bin BIN_DIR ...] [--program PROGRAM] [--jobs J] [--timeout SECONDS] [--core]
                         [--shortest-first] [KEY ...]

A count a refusal names is a promise: the request at that count is answered,
and one value (or lag, or window) past it is refused naming that count again.
For each procedure whose lists are charged a count, with its example's
settings and two others, and for the procedures bounded by time, this finds
the count named for a list written as text (a probe at the most a request
holds, or one past the bound), then runs one past it and at it, first as a
text list and then as a JSON array of fixed-decimal numbers (494.497770, some
not in their shortest form); where the array at its named count is refused
naming a smaller one, that count is run too. A count of lags or a window is
found and run the same way, as text only. Each request runs in a fresh
BIN_DIR/nuvo-solve (default build/bin; several --bin run each case on each
build in turn) under /usr/bin/time, J at a time (default 3; the machine is
shared), and prints a row: build, procedure, settings, form, values, count,
outcome and the first words of the sentence, peak RSS (KiB) and CPU seconds.
--core keeps each procedure's example settings and the other settings that
change its count. --shortest-first writes the first value in its shortest
form (500.000001) and runs the arrays alone: an array whose first numbers
were packed before one not in shortest form came. --program window-compute
answers each request as the window's Compute does (tools/window-compute.cpp),
text lists only: a window's field holds text. Requests are written to a scratch folder first, so
making them is neither timed nor counted. Run by hand on a release build.
"""
import argparse
import concurrent.futures
import json
import math
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The most list values a request holds: 2^30 bytes at the least charge, 80 a value.
REQUEST_LIST_VALUES = (1 << 30) // 80
WIDTH = 10  # "494.497770": every value is written with 6 decimals between 100 and 999


def fixed_value(i):
    """A positive seasonal series with noise, each value written with 6
    decimals: where the last is 0 the text is not the double's shortest."""
    noise = math.sin(i * 12.9898) * 43758.5453
    noise -= math.floor(noise)
    return 500.0 + 80.0 * math.sin(2.0 * math.pi * (i % 12) / 12.0) + 40.0 * noise + 1e-3 * (i % 7)


SHORTEST_FIRST = False
FORMS = ("text", "json")


def values_file(scratch):
    """The values of the longest request, one a line, written once."""
    path = os.path.join(scratch, "values-shortest-first.txt" if SHORTEST_FIRST else "values.txt")
    if not os.path.exists(path):
        part = path + ".part"
        with open(part, "w") as f:
            for start in range(0, REQUEST_LIST_VALUES + 16, 1 << 20):
                stop = min(start + (1 << 20), REQUEST_LIST_VALUES + 16)
                f.write("".join(f"{fixed_value(i):.6f}\n" if i or not SHORTEST_FIRST else "500.000001\n"
                                for i in range(start, stop)))
        os.replace(part, path)
    return path


_values_lock = threading.Lock()
_values = None


def values_text(scratch, n, offset=0):
    """n values from `offset` as a list text "v, v, ...": bytes."""
    global _values
    with _values_lock:
        if _values is None:
            with open(values_file(scratch), "rb") as f:
                _values = f.read()
    return _values[offset * (WIDTH + 1):(offset + n) * (WIDTH + 1) - 1].replace(b"\n", b", ")


def write_request(path, key, lists, settings, n, form, scratch):
    """The request of `key` with n values over its `lists` (split evenly) and
    its settings, the lists as text or as JSON arrays."""
    share = n // len(lists)
    parts = []
    for i, symbol in enumerate(lists):
        count = share if i + 1 < len(lists) else n - share * (len(lists) - 1)
        body = values_text(scratch, count, offset=i * 7)
        parts.append(b'"' + symbol.encode() + b'": ' + (b'"' + body + b'"' if form == "text" else b"[" + body + b"]"))
    for name, value in settings.items():
        parts.append(json.dumps(name).encode() + b": " + json.dumps(value).encode())
    with open(path, "wb") as f:
        f.write(b'{"key": "' + key.encode() + b'", "inputs": {' + b", ".join(parts) + b"}}\n")


# The count a refusal of the lists' length names.
ACCEPTS = re.compile(r"values?(?: together)?; (?:with [^;]* )?this computation accepts at most (\d+)")
OUTCOME = re.compile(r'"(outcome|error)":"((?:[^"\\]|\\.)*)"(?:,"message":"((?:[^"\\]|\\.)*))?')


def run(program, path, timeout):
    """(outcome text, peak RSS KiB, CPU seconds) of one request in a fresh process."""
    with tempfile.NamedTemporaryFile(prefix="time-") as timing, open(path, "rb") as stdin, \
            tempfile.TemporaryFile() as stdout:
        subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", timing.name, "timeout", "-s", "KILL",
                        str(timeout), program], stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL, check=False)
        stdout.seek(0)
        head = stdout.read(4096).decode("utf-8", "replace")
        lines = [line for line in open(timing.name).read().splitlines() if line and line[0].isdigit()]
    peak, user, system = lines[-1].split() if lines else ("0", "0", "0")
    found = OUTCOME.search(head)
    if not head:
        shown = f"killed after {timeout} s"
    elif found:
        shown = " ".join(p for p in (found.group(2), found.group(3)) if p)
    else:
        shown = head[:160]
    return shown, int(peak), float(user) + float(system)


def named(outcome):
    found = ACCEPTS.search(outcome)
    return int(found.group(1)) if found else None


def short(outcome, width=110):
    return outcome if len(outcome) <= width else outcome[:width - 1] + "…"


SETTINGS_CHANGE_COUNT = {"trend_seasonal_regression", "ar_least_squares", "augmented_dickey_fuller_test",
                         "linearly_weighted_moving_average", "penalised_change_points"}


# (key, settings label, settings, lists, what the count counts). A count of
# "values" is the lists' length; any other is the setting of that name, at a
# list of the settings' "_n" values.
def cases(core):
    def each(key, lists, *settings):
        # The example's settings first; then those that change the count.
        for i, s in enumerate(settings):
            if not core or i == 0 or key in SETTINGS_CHANGE_COUNT:
                yield key, s, lists, "values"

    x = ["x"]
    yield from each("simple_moving_average", x, {"k": 3}, {"k": 12}, {"k": 1000})
    yield from each("linearly_weighted_moving_average", x, {"k": 3}, {"k": 12}, {"k": 1000})
    yield from each("centred_moving_average", x, {"k": 4}, {"k": 5}, {"k": 12})
    yield from each("exponential_moving_average", x, {"k": 3}, {"k": 12}, {"k": 1000})
    yield from each("linear_trend_forecast", x, {"h": 2}, {"h": 1}, {"h": 100})
    yield from each("quadratic_trend_forecast", x, {}, {"h": 5}, {"h": 100})
    yield from each("exponential_trend_forecast", x, {}, {"h": 5}, {"h": 100})
    yield from each("trend_seasonal_regression", x, {"m": 4}, {"m": 12}, {"m": 52})
    yield from each("mann_kendall_test", x, {})
    yield from each("differencing", x, {"d": 2}, {"d": 1}, {"d": 1, "D": 1, "s": 12})
    for key in ("seasonal_indices_additive", "seasonal_indices_multiplicative", "seasonally_adjusted_additive",
                "seasonally_adjusted_multiplicative"):
        yield from each(key, x, {"m": 4}, {"m": 12}, {"m": 52})
    yield from each("change_point_mean_shift", x, {}, {"min_size": 10}, {"min_size": 1000})
    yield from each("ar_least_squares", x, {"p": 1}, {"p": 2}, {"p": 10})
    yield from each("ar_yule_walker", x, {"p": 2}, {"p": 1}, {"p": 10})
    yield from each("dickey_fuller_test", x, {"regression": "c"}, {"regression": "n"}, {"regression": "ct"})
    yield from each("augmented_dickey_fuller_test", x, {"p": 2, "regression": "c"}, {"p": 12, "regression": "c"},
                    {"p": 4, "regression": "ct"})
    local = {"q": 0.5, "r": 2, "m0": 10, "p0": 5}
    for key in ("kalman_filter_local_level", "rts_smoother_local_level"):
        yield from each(key, x, local, {**local, "q": 0.01, "m0": 500}, {**local, "r": 100, "p0": 1e6})
    # The counts bounded by time.
    yield from each("penalised_change_points", x, {"penalty": 10}, {"penalty": 1}, {"penalty": 1000})
    yield from each("two_change_points", x, {}, {"min_size": 10})
    yield from each("sens_slope", x, {})
    for n in (REQUEST_LIST_VALUES, 2_000_000, 200_000):
        yield "sample_autocorrelation", {"_n": n, "k": n - 1}, x, "k"
        yield "linearly_weighted_moving_average", {"_n": n, "k": n // 2}, x, "k"
    for n in (REQUEST_LIST_VALUES, 2_000_000)[:1 if core else 2]:
        yield "ljung_box_test", {"_n": n, "h": n - 1}, x, "h"
        yield "kpss_test", {"_n": n, "nlags": n - 1}, x, "nlags"
        yield "cross_correlation_best_lag", {"_n": n, "K": n // 2 - 1}, ["x", "y"], "K"


def label(settings):
    return ", ".join(f"{k}={v}" for k, v in settings.items()) or "-"


_request_ids = iter(range(1 << 30))
_request_ids_lock = threading.Lock()


class Runner:
    def __init__(self, build, program, scratch, timeout):
        self.build = build
        self.program, self.scratch, self.timeout = os.path.join(build, program), scratch, timeout

    def one(self, key, lists, settings, n, form):
        with _request_ids_lock:
            path = os.path.join(self.scratch, f"request-{os.getpid()}-{next(_request_ids)}.json")
        write_request(path, key, lists, {k: v for k, v in settings.items() if k != "_n"}, n, form, self.scratch)
        try:
            return run(self.program, path, self.timeout)
        finally:
            os.remove(path)

    def case(self, key, settings, lists, counted):
        """The rows of one case: (key, settings, form, values, count, outcome, peak, cpu)."""
        rows = []

        def record(form, n, count, result):
            rows.append((self.build, key, label(settings), form, n, count, *result))
            return result

        if counted == "values":
            probe = record("text", REQUEST_LIST_VALUES, "probe",
                           self.one(key, lists, settings, REQUEST_LIST_VALUES, "text"))
            most = named(probe[0])
            if most is None:
                return rows
            for form in ("json",) if SHORTEST_FIRST else FORMS:
                past = record(form, most + 1, f"N+1 of {most}", self.one(key, lists, settings, most + 1, form))
                count = named(past[0]) or most
                tried = set()
                while count not in tried:
                    tried.add(count)
                    at = record(form, count, f"N={count}", self.one(key, lists, settings, count, form))
                    count = named(at[0]) or count
            return rows
        n = settings["_n"]
        for form in ("text",):
            probe = record(form, n, f"probe {counted}={settings[counted]}", self.one(key, lists, settings, n, form))
            # "at most M": M and M + 1; "or at least L" (a window): L and L - 1.
            bounds = [(int(m), 1) for m in re.findall(r"at most (\d+)", probe[0])]
            bounds += [(int(m), -1) for m in re.findall(r"at least (\d+)", probe[0])]
            for most, past in bounds:
                for value in (most + past, most):
                    record(form, n, f"{counted}={value}", self.one(key, lists, {**settings, counted: value}, n, form))
        return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", action="append")
    parser.add_argument("--program", default="nuvo-solve")
    parser.add_argument("--core", action="store_true")
    parser.add_argument("--shortest-first", action="store_true")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=150)
    parser.add_argument("--scratch", default=os.path.join(tempfile.gettempdir(), "count-promises"))
    parser.add_argument("keys", nargs="*")
    args = parser.parse_args()
    global SHORTEST_FIRST, FORMS
    SHORTEST_FIRST = args.shortest_first
    if args.program == "window-compute":
        FORMS = ("text",)
    os.makedirs(args.scratch, exist_ok=True)
    values_file(args.scratch)
    runners = [Runner(build, args.program, args.scratch, args.timeout) for build in args.bin or [str(ROOT / "build" / "bin")]]
    kept = [c for c in cases(args.core) if not args.keys or c[0] in args.keys]
    if SHORTEST_FIRST:
        kept = [c for c in kept if c[3] == "values"]
    print("| build | procedure | settings | form | values | count | outcome | peak RSS KiB | CPU s |")
    print("|---|---|---|---|---|---|---|---|---|")
    tasks = [(runner, c) for c in kept for runner in runners]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for rows in pool.map(lambda task: task[0].case(*task[1]), tasks):
            for build, key, settings, form, n, count, outcome, peak, cpu in rows:
                print(f"| {build} | {key} | {settings} | {form} | {n:,} | {count} | {short(outcome)} | {peak:,} | "
                      f"{cpu:.1f} |", flush=True)


if __name__ == "__main__":
    main()
