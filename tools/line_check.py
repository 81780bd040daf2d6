"""Shared by the developer-program checks: feed lines to a program and take
the lines it prints."""
import subprocess


def printed_lines(command, lines, expected_count, timeout):
    """The lines the program printed for `lines` (the last one sent without a
    line feed, which must be read all the same), and the failures seen: a
    bad exit status, output not ending in a line feed, or a count other than
    `expected_count`."""
    run = subprocess.run(command, input="\n".join(lines), capture_output=True, text=True, timeout=timeout)
    failures = []
    if run.returncode != 0:
        failures.append(f"exit status {run.returncode}: {run.stderr}")
    printed = run.stdout.split("\n")
    if printed[-1] != "":
        failures.append("the output does not end with a line feed")
    printed = printed[:-1]
    if len(printed) != expected_count:
        failures.append(f"{len(printed)} lines printed for {expected_count} lines sent:\n" + run.stdout)
    return printed, failures
