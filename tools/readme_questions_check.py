#!/usr/bin/python3
"""The README's example questions compute: every question it gives to type
into the question bar, and every question it pipes into nuvo-ask, is read
completely and answered (outcome SOLVED).

Usage: readme_questions_check.py PATH_TO_NUVO_ASK PATH_TO_README
"""
import json
import re
import sys

from line_check import printed_lines

# The indented block after this sentence holds questions for the bar.
BAR_EXAMPLES = "to type into the bar at the top:"
PIPED = re.compile(r"echo '([^']+)' \| build/bin/nuvo-ask")


def readme_questions(text):
    questions = []
    lines = text.split("\n")
    for at, line in enumerate(lines):
        if line.rstrip().endswith(BAR_EXAMPLES):
            block = lines[at + 1:]
            while block and not block[0].strip():
                block = block[1:]
            for example in block:
                if not example.startswith("    "):
                    break
                questions.append(example.strip())
    questions += PIPED.findall(text)
    return questions


def main():
    program, readme = sys.argv[1], sys.argv[2]
    with open(readme, encoding="utf-8") as source:
        questions = readme_questions(source.read())
    if not questions:
        print(f"no example questions found in {readme}")
        return 1
    printed, failures = printed_lines([program], questions, len(questions), 60)
    for question, line in zip(questions, printed):
        answer = json.loads(line)
        if answer.get("outcome") != "SOLVED":
            failures.append(f"{question!r}: {answer.get('outcome')} {answer.get('message')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
