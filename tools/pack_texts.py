"""The documented texts of the model pack that tools feed to the programs:
the forms' and checks' inputs, and the questions."""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
PACK = ROOT / "time-series" / "data" / "time_series_pack.json"


def load_pack():
    return json.loads(PACK.read_text())


def input_text(value):
    """An input as the programs take it: a text, or a number written as JSON."""
    return value if isinstance(value, str) else json.dumps(value)


def documented_inputs(pack):
    """(key, inputs) of every documented form and each of its checks."""
    for form in pack["forms"]:
        if "key" in form:
            yield form["key"], form["inputs"]
            for check in form.get("checks", []):
                yield form["key"], check["inputs"]


def documented_questions(pack):
    """The forms' and checks' questions, then every procedure's questions."""
    for form in pack["forms"]:
        yield form["q"]
        for check in form.get("checks", []):
            yield check["q"]
    for procedure in pack["procedures"]:
        yield from procedure["questions"]
