#!/usr/bin/python3
"""By hand: the window's resident memory with a long pasted series. Opens the
simple moving average under Xvfb, pastes N values (a random walk written as
shortest doubles, some 20 characters a value, or with a given number of
significant digits) into x, presses Compute, and
prints the process's resident memory after the paste and its peak (VmHWM)
through the computation; the two screens are written as PNGs to look at.
Needs xdotool and xclip (apt-get install xdotool xclip).

    tools/window_paste_memory.py build/bin/qorven-time-series 5000000 /tmp/paste [digits]
"""

import random
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from xscreen import VirtualDisplay, write_png  # noqa: E402

WIDTH, HEIGHT = 1320, 860
CAPABILITY = "time_series/simple_moving_average"
# Where the page puts the x field and the Compute button at this size.
X_FIELD = (590, 439)
COMPUTE = (427, 497)


def series_text(n, digits):
    rng = random.Random(7)
    level = 100.0
    parts = []
    for _ in range(n):
        level += rng.gauss(0, 1)
        parts.append(f"{level:.{digits}g}" if digits else repr(level))
    return ", ".join(parts)


def memory_kib(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                fields[name] = int(value.split()[0])
    return fields


def settle(pid, quiet_seconds, limit_seconds=600):
    """Waits until the resident size has not moved by 2 MiB for quiet_seconds."""
    start = time.monotonic()
    last, since = None, start
    while time.monotonic() - start < limit_seconds:
        rss = memory_kib(pid)["VmRSS"]
        if last is None or abs(rss - last) > 2048:
            last, since = rss, time.monotonic()
        elif time.monotonic() - since > quiet_seconds:
            break
        time.sleep(0.1)
    return memory_kib(pid)


def main():
    program, n, out = sys.argv[1], int(sys.argv[2]), Path(sys.argv[3])
    digits = int(sys.argv[4]) if len(sys.argv) > 4 else None
    out.mkdir(parents=True, exist_ok=True)
    text_file = out / f"series-{n}-{digits or 'shortest'}.txt"
    if not text_file.exists():
        text_file.write_text(series_text(n, digits))
    print(f"{n} values, {text_file.stat().st_size} characters")
    with VirtualDisplay(WIDTH, HEIGHT) as screen:
        env = screen.environment()
        subprocess.run(["xclip", "-selection", "clipboard", "-i", str(text_file)], env=env, check=True)
        window = subprocess.Popen([program, "--theme", "light", "--open", CAPABILITY], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            print("open:", settle(window.pid, 3))
            xdotool = lambda *args: subprocess.run(["xdotool", *args], env=env, check=True)  # noqa: E731
            xdotool("mousemove", *map(str, X_FIELD), "click", "1")
            # The toolkit reads keys once a frame: hold each chord across frames.
            for chord in ("ctrl+a", "ctrl+v"):
                xdotool("keydown", chord)
                time.sleep(0.3)
                xdotool("keyup", chord)
                time.sleep(0.3)
            print("pasted:", settle(window.pid, 5))
            write_png(out / "pasted.png", screen.grab(0, 0, WIDTH, HEIGHT))
            xdotool("mousemove", *map(str, COMPUTE), "click", "1")
            print("computed:", settle(window.pid, 8))
            write_png(out / "computed.png", screen.grab(0, 0, WIDTH, HEIGHT))
        finally:
            window.terminate()
            window.wait()


if __name__ == "__main__":
    main()
