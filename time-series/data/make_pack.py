#!/usr/bin/env python3
"""Builds the model pack time_series_pack.json from the authored sources in pack/.

Each source file holds {"procedures": [...], "forms": [...]} for one family of
procedures. The pack keeps every object's keys in byte order, sorts the
procedures by key and lists the forms in the order of the procedures'
questions, one form per question.

Run: /usr/bin/python3 time-series/data/make_pack.py   (rewrites the pack; --check only compares)
"""
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
PACK = HERE / "time_series_pack.json"

HEADER = {
    "model": "time_series",
    "distribution": "time-series-qorven",
    "version": "1.0.3",
    "kinds": {"number": {"dim": ["0"] * 8, "unit": "1", "difference": False}},
    "relations": [],
    "labels": {},
    "skipped": [],
    "terms": {"unsupported": [], "sign": [], "refine": [], "context": [],
              "role_default_tags": [], "implied": [], "kind_tags": {}},
}


def with_decimal_points(inputs):
    """The pack writes every number of a form's inputs with a decimal point (3.0)."""
    return {name: float(value) if isinstance(value, int) and not isinstance(value, bool) else value
            for name, value in inputs.items()}


def normalise_form(form):
    if "inputs" in form:
        form["inputs"] = with_decimal_points(form["inputs"])
    for check in form.get("checks", []):
        check["inputs"] = with_decimal_points(check["inputs"])
    return form


def fail(message):
    sys.exit(f"make_pack: {message}")


def build():
    procedures, forms = [], {}
    for source in sorted((HERE / "pack").glob("*.json")):
        part = json.loads(source.read_text(encoding="utf-8"))
        procedures += part["procedures"]
        for form in part["forms"]:
            if form["q"] in forms:
                fail(f"{source.name}: question written twice: {form['q']}")
            forms[form["q"]] = normalise_form(form)
    procedures.sort(key=lambda p: p["key"])
    keys = [p["key"] for p in procedures]
    if len(set(keys)) != len(keys):
        fail("a procedure key is written twice")
    ordered = []
    for procedure in procedures:
        for question in procedure["questions"]:
            if question not in forms:
                fail(f"{procedure['key']}: no form for question: {question}")
            ordered.append(forms.pop(question))
    if forms:
        fail(f"forms without a question: {list(forms)}")
    pack = dict(HEADER, procedures=procedures, forms=ordered)
    return json.dumps(pack, sort_keys=True, ensure_ascii=False, separators=(", ", ": ")) + "\n"


def main():
    text = build()
    if "--check" in sys.argv[1:]:
        if PACK.read_text(encoding="utf-8") != text:
            fail("time_series_pack.json is out of date: run make_pack.py")
        return
    PACK.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
