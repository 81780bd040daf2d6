#!/usr/bin/env python3
"""Start-up of the window, measured from outside: the time from launch until
the top bar's wordmark is on the screen, and the resident memory then and once
the warm-up has finished. Runs the program several times on a virtual display
(Xvfb) of its own and prints every run and the medians.

    tools/measure_startup.py [build/bin/qorven-time-series] [--runs N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from xscreen import VirtualDisplay  # noqa: E402

# The wordmark sits at the top left; it is painted in the accent colour of
# either theme.
WORDMARK = (0, 0, 160, 44)
ACCENTS = ((0xE0, 0x30, 0x6F), (0xFF, 0x5C, 0x93))
WORDMARK_PIXELS = 20
SETTLED_SECONDS = 3.0
# Between samples, so that sampling takes little of the CPU the program starts on.
SAMPLE_PAUSE = 0.002


# Every colour within 8 of an accent in each channel, so that a sample is
# tested by lookups and the screen is sampled every few milliseconds.
NEAR_ACCENT = frozenset(bytes((r + dr, g + dg, b + db)) for r, g, b in ACCENTS
                        for dr in range(-8, 9) for dg in range(-8, 9) for db in range(-8, 9)
                        if 0 <= r + dr <= 255 and 0 <= g + dg <= 255 and 0 <= b + db <= 255)


def wordmark_drawn(rows):
    count = sum(row[at:at + 3] in NEAR_ACCENT for row in rows for at in range(0, len(row), 3))
    return count >= WORDMARK_PIXELS


def resident_mb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS for process " + str(pid))


def cpu_seconds(pid):
    # utime and stime, fields 14 and 15, after the parenthesised command name.
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def one_run(screen, program):
    start = time.monotonic()
    window = subprocess.Popen([program], env=screen.environment(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        before = start
        while True:
            if window.poll() is not None:
                raise RuntimeError("the program ended before its first frame")
            rows = screen.grab(*WORDMARK)
            after = time.monotonic()
            if wordmark_drawn(rows):
                break
            if after - start > 20:
                raise RuntimeError("no top bar within 20 s")
            before = after
            time.sleep(SAMPLE_PAUSE)
        first_frame_rss = resident_mb(window.pid)
        first_frame_cpu = cpu_seconds(window.pid)
        time.sleep(SETTLED_SECONDS)
        settled_rss = resident_mb(window.pid)
        # The frame came after the last sample that lacked it and before the
        # end of the one that showed it.
        return before - start, after - start, first_frame_cpu, first_frame_rss, settled_rss
    finally:
        window.terminate()
        window.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", nargs="?", default="build/bin/qorven-time-series")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    results = []
    with VirtualDisplay() as screen:
        for run in range(args.runs):
            low, high, cpu, rss, settled = one_run(screen, args.program)
            results.append((low, high, cpu, rss, settled))
            print(f"run {run + 1}: first frame {low:.3f}-{high:.3f} s ({cpu:.2f} s of CPU), VmRSS {rss:.1f} MB at it, "
                  f"{settled:.1f} MB {SETTLED_SECONDS:.0f} s later")
    print(f"median: first frame at most {statistics.median(r[1] for r in results):.3f} s, "
          f"({statistics.median(r[2] for r in results):.2f} s of CPU), "
          f"VmRSS {statistics.median(r[3] for r in results):.1f} MB after it, "
          f"{statistics.median(r[4] for r in results):.1f} MB settled")


if __name__ == "__main__":
    main()
