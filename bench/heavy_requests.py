#!/usr/bin/python3
"""Times the heaviest requests, one per process, and prints wall time and peak memory.

Usage: heavy_requests.py [--bin BIN_DIR] [--timeout SECONDS] [ROW ...]
       heavy_requests.py --at-bound [--values N] [--kinds K,...] [--jobs J] [--bin BIN_DIR]
                         [--timeout SECONDS] [KEY ...]

Each row is one request whose work or memory grows faster than its input, or
whose input alone is large. It is written to a file first by a process of its
own, so making it is neither timed nor counted in the peak (a child inherits
the peak of the process it was forked from), then fed to a fresh
BIN_DIR/nuvo-solve (default build/bin) on standard input. The row prints the wall time, the CPU time and the peak
resident memory of that process (the CPU time is the steadier figure on a
busy machine), and the start of its answer: the outcome and the first words of
the sentence, or "killed after T s" when it ran past the timeout (default
60 s). ROW arguments keep only the rows whose name contains one of them.

With --at-bound every procedure that takes a list runs at its list bound
instead: its structured example with the lists grown to N values together
(by default 2^30 bytes at its row's charge a value), and again at the most it
accepts when it refuses that many as needing over 1 GB or taking more than
about half a minute. Its data lists are drawn as each kind of series in turn: ordinary, dominated by a level (1e12
plus whole numbers), far in scale (near 1e300), far in scale with squares
that doubles hold (near 1e140), near 1e-300 (the longest shortest texts), two
thirds subnormal, written with 17 significant digits and an exponent, long
constant runs with jumps, and a season on a level of 3.3e11; each kind's
lists are drawn once a run. J requests run at once (default 1).
With --stream the kept procedures' requests at their bounds run one after
another in one process instead, each on the next of the kinds, and the row
prints that process's peak.
Run by hand on a release build, not by CI.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
RNG = random.Random(20261213)
# The list bound as it stood first: 2^30 bytes at 120 a value.
LIST_BOUND = 8_947_848
# The most list values a request holds: 2^30 bytes at the least charge, 80 a value.
REQUEST_MEMORY_BYTES = 1 << 30
LEAST_LIST_VALUE_BYTES = 80
REQUEST_LIST_VALUES = REQUEST_MEMORY_BYTES // LEAST_LIST_VALUE_BYTES


def walk(n):
    """A random walk around 100, rounded to 6 decimals as a user's data would be."""
    level = 100.0
    out = []
    for _ in range(n):
        level += RNG.gauss(0.0, 1.0)
        out.append(round(level, 6))
    return out


def shifted(n, shifts):
    """Noise around a mean that steps up at each fraction in `shifts`."""
    cuts = [int(n * s) for s in shifts]
    return [round(RNG.gauss(0.0, 1.0) + 3.0 * sum(i >= c for c in cuts), 6) for i in range(n)]


def text(values):
    return ", ".join(repr(v) for v in values)


def request(key, **inputs):
    return {"key": key, "inputs": inputs}


# Each row: its name and a function making the request object (or its JSON
# text, for inputs that the json module would write too slowly).
def rows():
    def ses_best_alpha():
        alphas = [round((i + 1) / 20_001, 9) for i in range(20_000)]
        return request("ses_best_alpha", x=text(walk(20_000)), alphas=text(alphas))

    def pacf(n):
        return lambda: request("sample_partial_autocorrelation", x=text(walk(n)), k=str(n // 2 - 1))

    def long_ar(key):
        def make():
            phi = [round(RNG.uniform(-1e-4, 1e-4), 9) for _ in range(19_998)]
            inputs = {"x": text(walk(20_000)), "phi": text(phi), "h": "500"}
            if key == "ar_forecast":
                inputs["c"] = "0"
            return request(key, **inputs)
        return make

    def seasonal_regression():
        return request("trend_seasonal_regression", x=text(walk(1_000_000)), m="52", h="52")

    def mean_absolute_error():
        return request("mean_absolute_error", y=text(walk(10_000_000)), f=text(walk(10_000_000)))

    def moving_average_array(n):
        def make():
            values = ",".join(repr(v) for v in walk(n))
            return '{"key": "simple_moving_average", "inputs": {"x": [' + values + '], "k": 5}}'
        return make

    def mean_absolute_error_arrays(n):
        def make():
            y = ",".join(repr(v) for v in walk(n))
            f = ",".join(repr(v) for v in walk(n))
            return '{"key": "mean_absolute_error", "inputs": {"y": [' + y + '], "f": [' + f + ']}}'
        return make

    def moving_average_reals(n, as_text):
        def make():
            values = (repr(RNG.random() * 200.0 - 100.0) for _ in range(n))
            if as_text:
                return request("simple_moving_average", x=", ".join(values), k="5")
            return '{"key": "simple_moving_average", "inputs": {"x": [' + ",".join(values) + '], "k": 5}}'
        return make

    def ones_array(n):
        return lambda: '{"key": "simple_moving_average", "inputs": {"x": [' + ",".join(["1"] * n) + '], "k": 5}}'

    def one_series(key, n, **more):
        return lambda: request(key, x=text(walk(n)), **more)

    def sens_slope_text():
        return request("sens_slope", x="a" * 100_000_000)

    def change_points(key, n, **more):
        return lambda: request(key, x=text(shifted(n, [0.3, 0.7])), **more)

    yield "ses_best_alpha n=20,000 alphas=20,000", ses_best_alpha
    yield "sample_partial_autocorrelation n=20,000 k=9,999", pacf(20_000)
    yield "sample_partial_autocorrelation n=100,000 k=49,999", pacf(100_000)
    yield "arima_p10_forecast p=19,998 h=500", long_ar("arima_p10_forecast")
    yield "ar_forecast p=19,998 h=500", long_ar("ar_forecast")
    yield "trend_seasonal_regression n=1,000,000 m=52", seasonal_regression
    yield "mean_absolute_error 2 x 10^7 (texts)", mean_absolute_error
    yield "simple_moving_average 10^7 (JSON array)", moving_average_array(10_000_000)
    # Within the memory bound: what reading a JSON array costs.
    yield "simple_moving_average 5 x 10^6 (JSON array)", moving_average_array(5_000_000)
    yield "mean_absolute_error 2 x 4 x 10^6 (JSON arrays)", mean_absolute_error_arrays(4_000_000)
    yield "sens_slope x = 100 MB text", sens_slope_text
    # At the list bound of 2^30 / 120 values, as the bound stood first.
    yield f"simple_moving_average {LIST_BOUND:,} shortest reals (JSON array)", moving_average_reals(LIST_BOUND, False)
    yield f"simple_moving_average {LIST_BOUND:,} shortest reals (text)", moving_average_reals(LIST_BOUND, True)
    yield f"exponential_moving_average {LIST_BOUND:,} (text)", one_series("exponential_moving_average", LIST_BOUND, k="5")
    for key in ("kalman_filter_local_level", "rts_smoother_local_level"):
        yield f"{key} {LIST_BOUND:,} (text)", one_series(key, LIST_BOUND, q="0.5", r="1", m0="100", p0="1")
    yield "simple_moving_average 75,000,000 ones (150 MB JSON array)", ones_array(75_000_000)
    # Lines past the longest read whole: refused by their length, holding no more than that.
    yield "simple_moving_average 30,000,000 shortest reals (590 MB text)", moving_average_reals(30_000_000, True)
    yield "simple_moving_average 40,000,000 shortest reals (747 MB JSON array)", moving_average_reals(40_000_000, False)
    for n in (5_000, 10_000, 20_000):
        yield f"two_change_points n={n:,}", change_points("two_change_points", n, min_size="2")
    for n in (5_000, 20_000):
        yield f"penalised_change_points n={n:,}", change_points("penalised_change_points", n, penalty="10")


DATA_LISTS = {"x", "y", "f", "y_train", "F", "A"}


def list_procedures():
    """(key, inputs spec, example inputs) of every procedure taking a list."""
    sys.path.insert(0, str(ROOT / "tools"))
    import ast
    from pack_texts import load_pack
    for procedure in load_pack()["procedures"]:
        if not any(i["type"] in ("vector", "matrix") for i in procedure["inputs"]):
            continue
        call = ast.parse(procedure["structured_example"], mode="eval").body
        example = {kw.arg: ast.literal_eval(kw.value) for kw in call.keywords}
        yield procedure["key"], procedure["inputs"], example


def every_third(often, third):
    """A value maker drawing `third` for every third value and `often` otherwise."""
    count = iter(range(1 << 62))
    return lambda: third() if next(count) % 3 == 2 else often()


# The kinds of series a data list is drawn as: a procedure may hold more for
# one kind than another (a series far from 1 or dominated by its level is
# copied into a frame, and its values are longer texts), so each is tried.
SERIES_KINDS = {
    # noise around 100, rounded to 6 decimals (positive, neither constant nor a line)
    "ordinary": lambda: repr(round(100.0 + RNG.gauss(0.0, 1.0), 6)),
    # 1e12 plus a whole number 0..99: the level dominates the variation
    "level": lambda: str(10**12 + RNG.randrange(100)),
    # near 1e300, every value with its 17 significant digits
    "far": lambda: repr((100.0 + RNG.gauss(0.0, 1.0)) * 1e298),
    # near 1e140: past 2^400, so still copied into a frame, but with squares
    # and sums of squares that doubles hold, for the procedures whose outputs
    # (a variance, a sum of squares) are refused as too large near 1e300
    "far_squares": lambda: repr((100.0 + RNG.gauss(0.0, 1.0)) * 1e138),
    # near 1e-300: the longest shortest texts, some 24 characters a value
    "tiny": lambda: repr((100.0 + RNG.gauss(0.0, 1.0)) * 1e-302),
    # two thirds subnormal, every third value near 1e-304
    "subnormal": every_third(lambda: repr(abs(RNG.gauss(0.0, 1.0)) * 1e-310 + 5e-324),
                             lambda: repr((100.0 + RNG.gauss(0.0, 1.0)) * 1e-306)),
    # noise around 100 written with 17 significant digits and an exponent
    "exponent17": lambda: f"{100.0 + RNG.gauss(0.0, 1.0):.16e}",
    # long constant runs of 5.0 with jumps to 8.0, 11.0 and 14.0 and back
    "runs": (lambda count: lambda: repr(5.0 + 3.0 * (next(count) // 2_000_000 % 4)))(iter(range(1 << 62))),
    # a yearly season of months on a level of 3.3e11
    "seasonal_far": (lambda count: lambda: repr(round(3.3e11 + 1e3 * ((next(count) % 12) - 5.5)
                                                      + RNG.gauss(0.0, 1.0), 3)))(iter(range(1 << 62))),
}


def series_text(scratch, kind, index, share):
    """The first `share` values of the data list `index` of a request, drawn
    as `kind`, as a list text. Each kind's lists are drawn once a run, at the
    most a request holds (or `share`, where a row asks past it), one value a
    line, and cut from there."""
    drawn = max(share, REQUEST_LIST_VALUES)
    path = os.path.join(scratch, f"series-{kind}-{index}-{drawn}.txt")
    if not os.path.exists(path):
        value = SERIES_KINDS[kind]
        part = f"{path}.{os.getpid()}.part"
        with open(part, "w") as f:
            for start in range(0, drawn, 1_000_000):
                f.write("".join(value() + "\n" for _ in range(min(1_000_000, drawn - start))))
        os.replace(part, path)
    with open(path, "rb") as f:
        data = f.read()
    return data[:line_end(data, share)].replace(b"\n", b", ").decode()


def line_end(data, lines, chunk=1 << 20):
    """The offset of the line feed ending line `lines` of `data`."""
    start = 0
    while (count := data.count(b"\n", start, start + chunk)) < lines:
        lines -= count
        start += chunk
    for _ in range(lines):
        start = data.index(b"\n", start) + 1
    return start - 1


def at_bound_request(key, specs, example, n, kind, scratch):
    """The procedure's example with its lists grown to n values together:
    data lists as a series of `kind`, times as 0, 1, 2, ..., other lists
    (coefficients, alphas) as their example's values repeated."""
    lists = [s["symbol"] for s in specs if s["type"] in ("vector", "matrix") and s["symbol"] in example]
    inputs = {k: v if isinstance(v, str) else json.dumps(v) for k, v in example.items()}
    share = n // len(lists)
    data_lists = 0
    for symbol in lists:
        if symbol == "t":
            inputs[symbol] = ", ".join(str(i) for i in range(share))
        elif symbol in DATA_LISTS:
            inputs[symbol] = series_text(scratch, kind, data_lists, share)
            data_lists += 1
        else:
            given = [v.strip() for v in str(example[symbol]).strip("[]").split(",")]
            inputs[symbol] = ", ".join(given[i % len(given)] for i in range(share))
    return request(key, **inputs)


def list_value_charges():
    """Each key's charge per list value where its row in a family table sets one."""
    charges = {}
    for table in (ROOT / "time-series" / "src" / "procedures").glob("*/*_table.cpp"):
        for entry in table.read_text().split("body<")[1:]:
            charge = re.search(r"holding_per_list_value\((\d+)\)", entry)
            if charge:
                charges[re.search(r'\("(\w+)"', entry).group(1)] = int(charge.group(1))
    return charges


# A refusal of the lists' length by memory or time, with the most accepted.
ACCEPTS = re.compile(r"values?(?: together)?; (?:with [^;]* )?this computation accepts at most (\d+), as more would "
                     r"(?:need over 1 GB|take more than about half a minute)")


ANSWER_HEAD = re.compile(r'"(outcome|error)":"((?:[^"\\]|\\.)*)"(?:,"message":"((?:[^"\\]|\\.)*))?')


def summary(answer_head, width=90):
    """The outcome and the first words of the answer's sentence, from the answer's first bytes."""
    found = ANSWER_HEAD.search(answer_head)
    if found is None:
        return answer_head[:width]
    shown = " ".join(part for part in (found.group(2), found.group(3)) if part)
    return shown if len(shown) <= width else shown[:width - 1] + "…"


def run(program, request_path, timeout):
    """Wall and CPU seconds, peak RSS in KiB and the answer text (None when killed)."""
    with open(request_path, "rb") as stdin, tempfile.TemporaryFile() as stdout:
        start = time.monotonic()
        child = subprocess.Popen([program], stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL)
        killed = False
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() - start > timeout and not killed:
                child.send_signal(signal.SIGKILL)
                killed = True
            time.sleep(0.02)
        wall = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        # Only the answer's head: reading a long answer would grow this
        # process, and every later child would inherit that peak.
        stdout.seek(0)
        answer = stdout.read(4096).decode("utf-8", "replace").strip()
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, None if killed else answer


def write_request(name, path):
    """Writes the request of the row `name` to `path`, one line."""
    make = dict(rows())[name]
    made = make()
    line = made if isinstance(made, str) else json.dumps(made)
    with open(path, "w") as f:
        f.write(line + "\n")


def write_bound_request(key, n, kind, path):
    """Writes the request of `key` at n list values of `kind` to `path`,
    drawing its data lists in the folder of `path` once a run."""
    for k, specs, example in list_procedures():
        if k == key:
            made = at_bound_request(k, specs, example, n, kind, os.path.dirname(path))
            with open(path, "w") as f:
                f.write(json.dumps(made) + "\n")
            return
    sys.exit(f"no list procedure {key}")


def at_bound_row(program, scratch, timeout, key, kind, first_n):
    """The table rows of `key` on series of `kind`: first at first_n values
    (by default its row's bound); when the procedure refuses that many as
    needing over 1 GB or taking over half a minute, again at the most it
    accepts."""
    path = os.path.join(scratch, f"{key}-{kind}.json")
    shown_rows = []
    n = first_n or REQUEST_MEMORY_BYTES // list_value_charges().get(key, LEAST_LIST_VALUE_BYTES)
    while True:
        subprocess.run([sys.executable, __file__, "--write-bound", key, str(n), kind, path], check=True)
        wall, cpu, peak, answer = run(program, path, timeout)
        found = ACCEPTS.search(answer or "")
        shown = f"killed after {timeout:g} s" if answer is None else summary(answer)
        shown_rows.append(f"| {key} | {kind} | {n:,} | {wall:.1f} | {cpu:.1f} | {peak:,} | {shown} |")
        if found is None or int(found.group(1)) >= n:
            break
        n = int(found.group(1))
    os.remove(path)
    return shown_rows


def at_bound_rows(program, scratch, timeout, keep, kinds, first_n, jobs):
    """Each list procedure at its list bound on each kind of series in turn,
    `jobs` processes at a time, printed in order."""
    tasks = [(key, kind) for kind in kinds for key, _, _ in list_procedures()
             if not keep or any(r in key for r in keep)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        done = pool.map(lambda task: at_bound_row(program, scratch, timeout, *task, first_n), tasks)
        for shown_rows in done:
            for row in shown_rows:
                print(row, flush=True)


def stream_row(program, scratch, timeout, keep, kinds):
    """The at-bound requests of the kept procedures, each on the next kind in
    turn, one after another in one process: its peak resident memory is the
    most it held at any moment, with whatever each request left behind for
    the next."""
    keys = [key for key, _, _ in list_procedures() if any(r in key for r in keep)]
    path = os.path.join(scratch, "stream.jsonl")
    charges = list_value_charges()
    with open(path, "wb") as stream:
        for i, key in enumerate(keys):
            one = os.path.join(scratch, "stream-one.json")
            n = REQUEST_MEMORY_BYTES // charges.get(key, LEAST_LIST_VALUE_BYTES)
            subprocess.run([sys.executable, __file__, "--write-bound", key, str(n), kinds[i % len(kinds)], one],
                           check=True)
            with open(one, "rb") as f:
                stream.write(f.read())
            os.remove(one)
    wall, cpu, peak, answer = run(program, path, timeout)
    os.remove(path)
    shown = f"killed after {timeout:g} s" if answer is None else summary(answer)
    print(f"| {len(keys)} requests: {', '.join(keys)} | {wall:.1f} | {cpu:.1f} | {peak:,} | first: {shown} |")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--write":
        write_request(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) == 6 and sys.argv[1] == "--write-bound":
        write_bound_request(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=str(ROOT / "build" / "bin"), help="directory holding nuvo-solve")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds before a row is killed")
    parser.add_argument("--at-bound", action="store_true",
                        help="run every procedure taking a list at its list bound instead of the rows")
    parser.add_argument("--values", type=int,
                        help="with --at-bound, the list values to try first (default: each procedure's bound, "
                             "2^30 bytes at its row's charge a value)")
    parser.add_argument("--kinds", default=",".join(SERIES_KINDS),
                        help="with --at-bound, the kinds of series to try, among %(default)s")
    parser.add_argument("--jobs", type=int, default=1,
                        help="with --at-bound, the requests run at once (each may hold 1 GiB)")
    parser.add_argument("--stream", action="store_true",
                        help="with --at-bound, run the kept procedures' requests in one process, each on the "
                             "next kind, and print its peak")
    parser.add_argument("--scratch", help="a folder to write the requests and keep the drawn lists in, so that "
                                          "another run draws them no more (default: a temporary one)")
    parser.add_argument("rows", nargs="*", help="keep only rows whose name contains one of these")
    args = parser.parse_args()
    program = os.path.join(args.bin, "nuvo-solve")
    if not os.access(program, os.X_OK):
        sys.exit(f"no nuvo-solve in {args.bin}")

    with tempfile.TemporaryDirectory() as temporary:
        scratch = args.scratch or temporary
        if args.at_bound:
            kinds = args.kinds.split(",")
            if unknown := [kind for kind in kinds if kind not in SERIES_KINDS]:
                sys.exit(f"no kind of series {', '.join(unknown)}; the kinds are {', '.join(SERIES_KINDS)}")
            if args.stream:
                print("| stream | wall s | cpu s | peak KiB | answer |")
                print("|---|---:|---:|---:|---|")
                stream_row(program, scratch, args.timeout, args.rows, kinds)
                return
            print("| procedure | series | list values | wall s | cpu s | peak KiB | answer |")
            print("|---|---|---:|---:|---:|---:|---|")
            at_bound_rows(program, scratch, args.timeout, args.rows, kinds, args.values, args.jobs)
            return
        print("| request | wall s | cpu s | peak KiB | answer |")
        print("|---|---:|---:|---:|---|")
        path = os.path.join(scratch, "request.json")
        for name, _ in rows():
            if args.rows and not any(r in name for r in args.rows):
                continue
            subprocess.run([sys.executable, __file__, "--write", name, path], check=True)
            wall, cpu, peak, answer = run(program, path, args.timeout)
            shown = f"killed after {args.timeout:g} s" if answer is None else summary(answer)
            print(f"| {name} | {wall:.1f} | {cpu:.1f} | {peak:,} | {shown} |", flush=True)


if __name__ == "__main__":
    main()
