"""Number texts of a figure that cannot tell values apart, read against the
answer the figure was drawn from (nuvo-solve's "values") and the request's
inputs. A group of number texts shown side by side names each value once;
the group fails when two different values of it read the same:

- captions: the entries a vector figure's caption lists ("8 entries: a, b,
  ..."), the ends of a sweep's range ("runs from a to b"), and the user's
  entry of a list that a caption marks ("your x[5] = t"), told from the
  other entries of that list;
- value texts: the texts over the bars of a vector figure, bar by bar;
- notes: the values the note line above the plot names ("last = a;  sma =
  [b, c, ...]"), and the user's entry a marker's note names.

A single number a note names reads in its place (placed_number_faults): its
text, read back, lies between the nearest different numbers of the answer
and of the inputs on either side of its value, as the value does ("mean =
98.6" for 98.6000007 beside m = 98.6 does not), and a whole number reads
back as itself. A value the user typed is quoted as typed (typed_faults).

No number text has more than 12 significant digits unless the user typed it
so (long_number_faults): two values that agree to 12 digits read the same.
A value reads the same wherever one figure names it: note line, marker,
caption and the texts over the bars (two_ways_faults).

Each function returns a list of fault sentences.
"""
import json
import math
import re
import xml.etree.ElementTree as ET

from figure_reading_faults import marker_note, plot_frame, texts_of
from figure_text_metrics import SVG

NUMBER = r"-?\d+(?:\.\d*)?(?:e[-+]\d+)?"
# A number text inside a sentence: a point is a decimal point only when a digit follows.
SHOWN_NUMBER = r"-?\d+(?:\.\d+)?(?:e[-+]\d+)?"
# A number as a user may type it.
TYPED = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
# The inputs' lists that figures vary entry by entry are this long at most.
VARIED_ENTRIES = 64
LEAST_DIGITS, MOST_DIGITS = 4, 17
# No number text is shown with more significant digits than this, unless typed so.
MOST_SHOWN_DIGITS = 12


def counts_reading(value, text):
    """The counts of significant digits (4 to 17) at which the value is written as the text."""
    return {digits for digits in range(LEAST_DIGITS, MOST_DIGITS + 1) if f"{value:.{digits}g}" == text}


def agree(a, b):
    """Whether two values agree to 12 significant digits, and so read the same."""
    return f"{a:.{MOST_SHOWN_DIGITS}g}" == f"{b:.{MOST_SHOWN_DIGITS}g}"


def repeats(pairs):
    """The texts of (text, value) pairs that stand for two values that differ within 12 digits."""
    seen = {}
    repeated = set()
    for text, value in pairs:
        if text in seen and not agree(seen[text], value):
            repeated.add(text)
        seen.setdefault(text, value)
    return sorted(repeated)


def answer_values(solved):
    """Output name to value of a nuvo-solve answer."""
    return {name: value for name, value, _ in solved.get("values", [])}


def input_numbers(request, name):
    """The numbers of a list input, or None."""
    text = request["inputs"].get(name)
    if text is None:
        return None
    try:
        return [float(part) for part in text.split(",")]
    except ValueError:
        return None


def entry_faults(request, phrase, where):
    """"name[i] = t": t names the entry at some count of digits at which no
    other entry of the list input reads t."""
    faults = []
    for name, index, text in re.findall(r"(\w+)\[(\d+)\] = (" + NUMBER + r")", phrase):
        entries = input_numbers(request, name)
        i = int(index) - 1
        if entries is None or not 0 <= i < len(entries):
            continue
        counts = counts_reading(entries[i], text)
        others = [e for e in entries if e != entries[i]]
        if counts and all(any(f"{e:.{digits}g}" == text for e in others) for digits in counts):
            alike = next(e for e in others if counts_reading(e, text))
            faults.append(f"{where} names {name}[{index}] = {text}, as {name} has {alike!r} too")
    return faults


def caption_faults(figure, request, outputs):
    caption = figure["caption"]
    faults = []
    listed = re.search(r"Every entry of (\S+?)(?:,| as).*?\(\d+ entries(?:, (\S+) first)?: ([^)]*)\)", caption)
    if listed:
        name = listed.group(2) or listed.group(1)
        texts = [t for t in listed.group(3).split(", ") if t != "..."]
        values = outputs.get(name)
        if isinstance(values, list):
            faults += [f"the caption lists {text!r} for different entries of {name}"
                       for text in repeats(zip(texts, values))]
    span = re.search(r" runs from (" + NUMBER + r") to (" + NUMBER + r")", caption)
    if span and span.group(1) == span.group(2):
        faults.append(f"the caption's range runs from {span.group(1)} to {span.group(2)}")
    marked = re.search(r"Marked: your (.*?) gives", caption)
    if marked:
        faults += entry_faults(request, marked.group(1), "the caption")
    return faults


def value_text_faults(figure, outputs):
    """The bars of a vector figure are its outputs' entries, entry by entry
    and output by output; each value text follows its bar."""
    return [f"the value text {text!r} stands over bars of different values"
            for text in repeats(bar_pairs(figure, outputs))]


def note_faults(figure, request, outputs):
    """The note line's values, and the user's entry a marker's note names."""
    frame = plot_frame(figure["svg"])
    marker = marker_note(figure["svg"])
    faults = entry_faults(request, marker.text, "the marker's note") if marker is not None else []
    for t in texts_of(figure["svg"]):
        if "nuvop-mt" not in t.cls.split() or (frame is not None and t.bottom > frame[2]):
            continue
        pairs = []
        for name, number, items in re.findall(r"(\w+) = (?:(" + NUMBER + r")|\[([^\]]*)\])", t.text):
            value = outputs.get(name)
            if number and isinstance(value, (int, float)):
                pairs.append((number, value))
            elif items and isinstance(value, list):
                pairs += zip([item for item in items.split(", ") if item != "..."], value)
        faults += [f"the note {t.text!r} writes {text!r} for different values" for text in repeats(pairs)]
    return faults


def typed_texts(request, name):
    """The texts the user typed for an input ("mu") or a list's entry ("x[3]"); None when unknown."""
    entry = re.fullmatch(r"(\w+)\[(\d+)\]", name)
    text = request["inputs"].get(entry.group(1) if entry else name)
    if isinstance(text, list):
        text = ", ".join(json.dumps(item) for item in text)
    if not isinstance(text, str):
        return None
    items = [item for item in re.split(r"[\s,;\[\]]+", text.strip()) if item]
    if entry:
        i = int(entry.group(2)) - 1
        return items[i] if 0 <= i < len(items) and re.fullmatch(TYPED, items[i]) else None
    number = re.match(TYPED, text.strip())
    return number.group(0) if number else None


def typed_faults(figure, request):
    """The caption's "your x = t" and the marker note's "at x = t" quote what was typed."""
    quoted = re.findall(r"Marked: your (\S+) = (\S+?)(?: \S+)? gives", figure["caption"])
    marker = marker_note(figure["svg"])
    quoted += [(m.group(1), m.group(2)) for m in [re.search(r" at (\S+) = (\S+)$", marker.text if marker else "")]
               if m]
    faults = []
    for name, text in quoted:
        typed = typed_texts(request, name)
        if typed is not None and text != typed:
            faults.append(f"{name} = {text} quotes {typed!r} as typed otherwise")
    return faults


def numbers_of(request, outputs):
    """The answer's numbers and list entries, and the inputs' numbers and
    entries of lists a figure may vary."""
    numbers = []
    for value in outputs.values():
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            numbers.append(value)
        elif isinstance(value, list) and len(value) <= 400 and all(isinstance(v, (int, float)) for v in value):
            numbers += value
    for text in request["inputs"].values():
        items = re.split(r"[\s,;\[\]]+", text.strip()) if isinstance(text, str) else []
        read = [float(item) for item in items if re.fullmatch(TYPED, item)]
        if len(read) <= VARIED_ENTRIES:
            numbers += read
    return [n for n in numbers if math.isfinite(n)]


def placed_number_faults(figure, request, outputs):
    """Each single number of the note line and of the marker's note, read
    back, keeps its value's place among the nearest numbers around it that
    differ from it within 12 digits; a whole number of up to 12 digits reads
    back as itself."""
    numbers = numbers_of(request, outputs)
    faults = []
    for t in texts_of(figure["svg"]):
        if "nuvop-mt" not in t.cls.split():
            continue
        for name, text in re.findall(r"(?:^|;\s+)(\w+) = (" + NUMBER + r")(?=;|$| at )", t.text):
            value = outputs.get(name)
            if not isinstance(value, (int, float)) or isinstance(value, bool) or not math.isfinite(value):
                continue
            read = float(text)
            apart = [n for n in numbers if not agree(n, value)]
            below = max((n for n in apart if n < value), default=None)
            above = min((n for n in apart if n > value), default=None)
            if (below is not None and read <= below) or (above is not None and read >= above):
                faults.append(f"{t.text!r} names {name} = {text} for {value!r}, out of its place between "
                              f"{below!r} and {above!r}")
            elif value == int(value) and abs(value) < 1e12 and read != value:
                faults.append(f"{t.text!r} writes the whole number {name} = {value!r} as {text}")
    return faults


def digit_count(text):
    """The significant digits of a number text: its mantissa's digits from the first that is not 0."""
    mantissa = re.sub(r"e.*$", "", text).lstrip("-").replace(".", "").lstrip("0")
    return len(mantissa)


def typed_tokens(request):
    """Every number text typed in the request's inputs."""
    tokens = set()
    for text in request["inputs"].values():
        if isinstance(text, list):
            text = ", ".join(json.dumps(item) for item in text)
        if isinstance(text, str):
            tokens.update(item for item in re.split(r"[\s,;\[\]]+", text.strip()) if re.fullmatch(TYPED, item))
    return tokens


def figure_texts(figure):
    """The figure's texts: its title, its caption and every text of its SVG."""
    return [figure["title"], figure["caption"]] + [t.text for t in texts_of(figure["svg"])]


def long_number_faults(figure, request):
    """No number text of more than 12 significant digits, unless the user typed it so."""
    typed = typed_tokens(request)
    faults = []
    for text in figure_texts(figure):
        for number in re.findall(r"(?<![\w.])" + SHOWN_NUMBER, text):
            if digit_count(number) > MOST_SHOWN_DIGITS and number not in typed and number.lstrip("-") not in typed:
                faults.append(f"{number} has {digit_count(number)} significant digits, in {text[:80]!r}")
    return faults


def named_texts(text, outputs):
    """(text, value) of each "name = number" and "name = [a, b, ...]" that names an output."""
    pairs = []
    for name, number, items in re.findall(r"(\w+) = (?:(" + SHOWN_NUMBER + r")(?!\w)|\[([^\]]*)\])", text):
        value = outputs.get(name)
        if number and isinstance(value, (int, float)) and not isinstance(value, bool):
            pairs.append((number, value))
        elif items and isinstance(value, list):
            pairs += [(item, v) for item, v in zip(items.split(", "), value) if item != "..."]
    return pairs


def shown_pairs(figure, outputs):
    """(text, value) of every text that names an answer's value: the note
    line's and the marker's "name = v", the caption's "name = v" and its
    list of entries, and the value texts over the bars."""
    pairs = []
    for t in texts_of(figure["svg"]):
        if "nuvop-mt" in t.cls.split():
            pairs += named_texts(t.text, outputs)
    caption = figure["caption"]
    pairs += named_texts(caption, outputs)
    listed = re.search(r"Every entry of (\S+?)(?:,| as).*?\(\d+ entries(?:, (\S+) first)?: ([^)]*)\)", caption)
    if listed:
        values = outputs.get(listed.group(2) or listed.group(1))
        if isinstance(values, list):
            pairs += [(text, v) for text, v in zip(listed.group(3).split(", "), values) if text != "..."]
    pairs += bar_pairs(figure, outputs)
    return [(text, value) for text, value in pairs if isinstance(value, (int, float)) and math.isfinite(value)]


def bar_pairs(figure, outputs):
    """(text, value) of each value text over a bar of a vector figure."""
    if figure["kind"] != "vector":
        return []
    named = re.match(r"Every entry of (.*?) as computed", figure["caption"])
    if named is None:
        return []
    lists = [outputs.get(name) for name in named.group(1).split(", ")]
    if not all(isinstance(values, list) for values in lists):
        return []
    bars = -1
    pairs = []
    texts = iter(texts_of(figure["svg"]))
    for element in ET.fromstring(figure["svg"]).iter():
        if element.tag == SVG + "rect" and re.fullmatch(r"nuvop-b\d?", element.get("class") or ""):
            bars += 1
        elif element.tag == SVG + "text":
            t = next(texts)
            if t.cls == "nuvop-bt" and bars >= 0:
                entry, series = divmod(bars, len(lists))
                if entry < len(lists[series]):
                    pairs.append((t.text, lists[series][entry]))
    return pairs


def two_ways_faults(figure, outputs):
    """One value reads the same wherever the figure names it."""
    texts_by_value = {}
    for text, value in shown_pairs(figure, outputs):
        texts_by_value.setdefault(value, set()).add(text)
    return [f"{value!r} is written {' and '.join(sorted(texts))}"
            for value, texts in texts_by_value.items() if len(texts) > 1]
