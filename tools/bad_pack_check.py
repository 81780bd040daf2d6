"""Shared by the developer-program checks: a program started with a pack that
does not load prints the loader's message on standard error, prints nothing
else and ends with status 2; so does a command line it does not take."""
import os
import subprocess
import tempfile


def bad_start_failures(program, name):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        no_kinds = os.path.join(folder, "no_kinds.json")
        with open(no_kinds, "w", encoding="utf-8") as f:
            f.write("{}")
        broken = os.path.join(folder, "broken.json")
        with open(broken, "w", encoding="utf-8") as f:
            f.write('{"kinds": {}\n  "relations": []}')
        missing = os.path.join(folder, "missing.json")
        under_file = os.path.join(no_kinds, "pack.json")
        cases = [
            (["--pack", no_kinds], f"{name}: {no_kinds}: no kinds\n"),
            (["--pack", broken], f"{name}: {broken}: Expecting ',' delimiter at line 2 column 3\n"),
            (["--pack", missing], f"{name}: cannot read {missing}: there is no such file\n"),
            (["--pack", folder], f"{name}: cannot read {folder}: it is a folder; give the pack's JSON file\n"),
            (["--pack", "."], f"{name}: cannot read .: it is a folder; give the pack's JSON file\n"),
            (["--pack", under_file], f"{name}: cannot read {under_file}: a folder on its path is a file\n"),
            (["--pack"], f"{name}: usage: {name} [--pack FILE]\n"),
            (["--other", no_kinds], f"{name}: usage: {name} [--pack FILE]\n"),
        ]
        for arguments, message in cases:
            run = subprocess.run([program, *arguments], input="", capture_output=True, text=True, timeout=60)
            if (run.returncode, run.stdout, run.stderr) != (2, "", message):
                failures.append(f"{arguments}: status {run.returncode}, stdout {run.stdout!r}, "
                                f"stderr {run.stderr!r}; want status 2 and {message!r}")
    return failures
