#!/usr/bin/env python3
"""Builds the desktop's display index and catalogue from the model pack and the
authored sources in index/.

Each source index/<family>.json is an object keyed by capability key; each entry
holds exactly "purpose", "eq", "math", "cond_math" and "explain". Everything
else a capability shows (name, kind, conditions, outputs, worked question and
example) comes from the model pack, so the two documents cannot drift apart.

Run: /usr/bin/python3 desktop/data/make_index.py   (rewrites both documents)
     --check   only compares the committed documents with a fresh build
"""
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCES = HERE / "index"
PACK = HERE.parent.parent / "time-series" / "data" / "time_series_pack.json"
INDEX = HERE / "time_series_index.json"
CATALOGUE = HERE / "catalogue.json"

MODEL = {
    "id": "time_series",
    "dist": "time-series-qorven",
    "display": "Time Series",
    "field": "Mathematics & Statistics",
    "summary": ("Time-series analysis: ARIMA and ARMA models, exponential smoothing, trend fitting, "
                "Kalman filtering, forecast accuracy, autocorrelation, change points, moving averages, "
                "classical decomposition, stationarity tests, transformations and growth, "
                "cross-correlation and interpolation of missing values."),
    "version": "1.0.3",
}

TOPICS = [
    "ARIMA models", "ARMA theory", "exponential smoothing", "trend fitting", "Kalman filtering",
    "forecast accuracy", "autocorrelation", "change points", "moving averages",
    "classical decomposition", "stationarity tests", "transformations and growth",
    "cross-correlation", "interpolation of missing values",
]

ENTRY_KEYS = {"purpose", "eq", "math", "cond_math", "explain"}
EXPLAIN_KEYS = {"standard", "short"}


class Problems(list):
    def fail_if_any(self):
        if self:
            sys.exit("make_index: " + "\n  ".join([f"{len(self)} problem(s):"] + self))


def unique_members(pairs):
    """object_pairs_hook that refuses a key written twice in one object."""
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError(f"key written twice: {key}")
        seen[key] = value
    return seen


def number_text(value):
    """A number as a user types it: the shortest text, without a trailing ".0"."""
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def example_text(value, kind):
    """The text a user types into the form for one input of a documented question."""
    if kind == "vector" and isinstance(value, str):
        items = value.strip().removeprefix("[").removesuffix("]").split(",")
        return ", ".join(number_text(float(item)) for item in items)
    if kind == "choice":
        return value
    return number_text(value)


def check_entry(where, entry, procedure, problems):
    if not isinstance(entry, dict):
        problems.append(f"{where}: the entry must be an object")
        return
    if set(entry) != ENTRY_KEYS:
        problems.append(f"{where}: the entry must hold exactly {sorted(ENTRY_KEYS)}, not {sorted(entry)}")
        return
    for run in entry["eq"] if isinstance(entry["eq"], list) else [None]:
        if not (isinstance(run, list) and len(run) == 2 and isinstance(run[0], str)
                and type(run[1]) is int and 0 <= run[1] <= 255):
            problems.append(f"{where}: every eq run must be [text, style 0 to 255], not {run!r}")
            break
    explain = entry["explain"]
    if not (isinstance(explain, dict) and set(explain) == EXPLAIN_KEYS
            and all(isinstance(text, str) for text in explain.values())):
        problems.append(f"{where}: explain must be {{\"standard\": text, \"short\": text}}")
    conditions = procedure["assumptions"]
    if not isinstance(entry["cond_math"], list) or len(entry["cond_math"]) != len(conditions):
        problems.append(f"{where}: cond_math needs one entry per assumption ({len(conditions)}: {conditions})")


def read_sources(procedures, problems):
    entries = {}
    for source in sorted(SOURCES.glob("*.json")):
        try:
            part = json.loads(source.read_text(encoding="utf-8"), object_pairs_hook=unique_members)
        except ValueError as error:
            problems.append(f"{source.name}: {error}")
            continue
        if not isinstance(part, dict):
            problems.append(f"{source.name}: a source must be an object keyed by capability key")
            continue
        for key, entry in part.items():
            if key in entries:
                problems.append(f"{source.name}: {key} has an entry in another source too")
            elif key not in procedures:
                problems.append(f"{source.name}: {key} is not a capability of the model pack")
            else:
                check_entry(f"{source.name}: {key}", entry, procedures[key], problems)
                entries[key] = entry
    return entries


def cap_data(procedure, entry, forms):
    question = procedure["questions"][0]
    inputs = forms[question]["inputs"]
    return {
        "name": procedure["name"],
        "kind": "procedure",
        "purpose": entry["purpose"],
        "eq": entry["eq"],
        "math": entry["math"],
        "conditions": procedure["assumptions"],
        "cond_math": entry["cond_math"],
        "outputs": [{"symbol": o["symbol"], "meaning": o["meaning"], "unit": ""} for o in procedure["outputs"]],
        "question": question,
        "example": {i["symbol"]: [example_text(inputs[i["symbol"]], i["type"]), ""]
                    for i in procedure["inputs"] if i["symbol"] in inputs},
    }


def build():
    pack = json.loads(PACK.read_text(encoding="utf-8"))
    procedures = {p["key"]: p for p in pack["procedures"]}
    forms = {f["q"]: f for f in pack["forms"]}
    problems = Problems()
    for procedure in pack["procedures"]:
        if procedure["topic"] not in TOPICS:
            problems.append(f"{procedure['key']}: unknown topic {procedure['topic']!r}")
    entries = read_sources(procedures, problems)
    missing = [key for key in procedures if key not in entries]
    if missing:
        problems.append(f"{len(missing)} capabilities have no source entry: {', '.join(missing)}")
    problems.fail_if_any()

    topics = []
    for topic in TOPICS:
        caps = [[key, p["name"], "procedure"] for key, p in procedures.items() if p["topic"] == topic]
        topics.append({"name": topic, "caps": caps})
    caps = {key: cap_data(procedures[key], entries[key], forms) for key in procedures}
    explain = {key: {"standard": entries[key]["explain"]["standard"], "short": entries[key]["explain"]["short"]}
               for key in caps}
    index = dict(MODEL, topics=topics, caps=caps, explain=explain)
    catalogue = [dict({k: v for k, v in MODEL.items() if k != "dist"}, topics=topics)]
    return text_of(index), text_of(catalogue)


def text_of(document):
    return json.dumps(document, ensure_ascii=False, separators=(", ", ": ")) + "\n"


def main():
    args = set(sys.argv[1:])
    unknown = args - {"--check"}
    if unknown:
        sys.exit(f"make_index: unknown option(s) {sorted(unknown)}; see the docstring")
    outputs = dict(zip((INDEX, CATALOGUE), build()))
    if "--check" in args:
        stale = [path.name for path, text in outputs.items()
                 if not path.exists() or path.read_text(encoding="utf-8") != text]
        if stale:
            sys.exit(f"make_index: {', '.join(stale)} out of date: run make_index.py")
        return
    for path, text in outputs.items():
        path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
