#!/usr/bin/env python3
"""The README's picture of a computed page: the program opens a capability in
the light theme on a virtual display (Xvfb) of the window's size, computes its
worked example, and the screen is written as a PNG once the answer is shown.

    tools/make_screenshot.py [build/bin/qorven-time-series] [--out docs/window.png]
"""

import argparse
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from xscreen import VirtualDisplay, write_png  # noqa: E402

WIDTH, HEIGHT = 1320, 860
CAPABILITY = "time_series/ar1_forecast"
# The answer card's title is drawn in the light theme's "good" green.
ANSWER_GREEN = (0x12, 0x8A, 0x5E)


def answer_shown(rows):
    return sum(row.count(bytes(ANSWER_GREEN)) for row in rows) >= 40


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", nargs="?", default="build/bin/qorven-time-series")
    parser.add_argument("--out", default="docs/window.png")
    args = parser.parse_args()
    with VirtualDisplay(WIDTH, HEIGHT) as screen:
        window = subprocess.Popen([args.program, "--theme", "light", "--open", CAPABILITY],
                                  env=screen.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not answer_shown(screen.grab(0, 0, WIDTH, HEIGHT)):
                if window.poll() is not None or time.monotonic() > deadline:
                    raise SystemExit("the computed page did not show")
                time.sleep(0.2)
            time.sleep(1.0)  # the frames that settle hover and layout
            Path(args.out).parent.mkdir(parents=True, exist_ok=True)
            write_png(args.out, screen.grab(0, 0, WIDTH, HEIGHT))
        finally:
            window.terminate()
            window.wait()
    print("wrote", args.out)


if __name__ == "__main__":
    main()
