#!/usr/bin/env python3
"""The window's idle screen is its last state: the program opens a capability,
whose answer and figures arrive from a worker while the first frames are
still settling, and once it has gone idle the page must show what arrived and
the scroll bar that the longer page needs. The answer's arrival and the
settling race, so the program is started a few times.

    tools/window_settles_check.py build/bin/qorven-time-series
"""

import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from xscreen import VirtualDisplay  # noqa: E402

WIDTH, HEIGHT = 1320, 860
CAPABILITY = "time_series/ar1_forecast"
RUNS = 4
# The answer card's title is drawn in the light theme's "good" green.
ANSWER_GREEN = bytes((0x12, 0x8A, 0x5E))
# The page's scroll bar runs down the window's right edge, under the top bar.
SCROLL_STRIP = (WIDTH - 14, 60, 8, HEIGHT - 80)
IDLE_SECONDS = 1.5


def answer_shown(rows):
    return sum(row.count(ANSWER_GREEN) for row in rows) >= 40


def scroll_grab_shown(rows):
    """A grab is a run of pixels unlike the strip's commonest colour."""
    pixels = [row[at:at + 3] for row in rows for at in range(0, len(row), 3)]
    ground = max(set(pixels), key=pixels.count)
    unlike = sum(1 for pixel in pixels if max(abs(a - b) for a, b in zip(pixel, ground)) > 24)
    return unlike >= 8 * 40


def idle_page(screen, program):
    window = subprocess.Popen([program, "--theme", "light", "--open", CAPABILITY],
                              env=screen.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while not answer_shown(screen.grab(0, 0, WIDTH, HEIGHT)):
            if window.poll() is not None:
                raise SystemExit("the program ended before its answer showed")
            if time.monotonic() > deadline:
                raise SystemExit("no answer on the screen within 30 s")
            time.sleep(0.05)
        time.sleep(IDLE_SECONDS)
        return screen.grab(*SCROLL_STRIP)
    finally:
        window.terminate()
        window.wait()


def main():
    program = sys.argv[1]
    with VirtualDisplay(WIDTH, HEIGHT) as screen:
        for run in range(RUNS):
            if not scroll_grab_shown(idle_page(screen, program)):
                print(f"run {run + 1}: the idle page has no scroll bar", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
