"""Faults that make a figure misread, measured on its SVG by the fonts'
advance widths (figure_text_metrics):

- repeated_ticks: two grid lines of one axis with the same label;
- unlabelled_room: a grid line without a label where its label would fit;
- capitalised_symbols: a symbol or formula whose first letter was turned
  into a capital ("phi_1" written "Phi_1");
- value_texts_off_bars: a bar's value text over another bar, across its own
  bar's end or across the plot's frame;
- curves_through_marker: a curve drawn through the marker's text (one
  drawn over a halo of the page is counted apart, by haloed_marker_texts).

Each returns a list of fault sentences.
"""
import re
import xml.etree.ElementTree as ET

from figure_text_metrics import SVG, VIEW_WIDTH, text_boxes

PLOT = (96.0, 504.0, 44.0, 278.0)
TICK_GAP = 6.0
# Coordinates are written with one decimal.
ROUNDING = 0.05
GREEK = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu",
         "nu", "xi", "omicron", "pi", "rho", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega"}


class Text:
    def __init__(self, element, box):
        self.cls = element.get("class") or ""
        self.x = element.get("x")
        self.y = element.get("y")
        self.anchor = element.get("text-anchor", "start")
        self.style = element.get("style") or ""
        self.text, self.left, self.right, self.top, self.bottom = box


def texts_of(svg):
    root = ET.fromstring(svg)
    return [Text(e, b) for e, b in zip(root.iter(SVG + "text"), text_boxes(svg))]


def grid_lines(svg):
    """The x positions of vertical grid lines and the y positions of horizontal ones."""
    root = ET.fromstring(svg)
    xs, ys = [], []
    for line in root.iter(SVG + "line"):
        if line.get("class") != "nuvop-g":
            continue
        if line.get("y1") == "44" and line.get("y2") == "278":
            xs.append(float(line.get("x1")))
        elif line.get("x1") == "96" and line.get("x2") == "504":
            ys.append(float(line.get("y1")))
    return xs, ys


def tick_texts(svg):
    """The x tick labels (at a vertical grid line) and the y tick labels, by position."""
    xs, ys = grid_lines(svg)
    texts = texts_of(svg)
    x_ticks = {float(t.x): t for t in texts
               if t.cls == "nuvop-t" and t.y == "298" and t.anchor == "middle" and float(t.x) in xs}
    y_ticks = {round(float(t.y) - 5, 1): t for t in texts if t.cls == "nuvop-t" and t.x == "90" and t.anchor == "end"}
    return xs, ys, x_ticks, y_ticks


def repeated_ticks(svg):
    _, _, x_ticks, y_ticks = tick_texts(svg)
    faults = []
    for axis, ticks in (("x", x_ticks), ("y", y_ticks)):
        labels = [t.text for t in ticks.values()]
        repeated = sorted({label for label in labels if labels.count(label) > 1})
        faults += [f"the {axis} axis writes {label!r} {labels.count(label)} times" for label in repeated]
    return faults


def overlaps(a, b):
    return a[0] < b[1] and b[0] < a[1] and a[2] < b[3] and b[2] < a[3]


def y_title_box(svg):
    for t in texts_of(svg):
        if t.cls == "nuvop-l" and t.x is None:
            return (t.left, t.right, t.top, t.bottom)
    return None


def significant_digits(label):
    mantissa = re.sub(r"e.*$", "", label).lstrip("-").replace(".", "").lstrip("0")
    return max(len(mantissa), 1)


def missing_label(positions, labelled, position):
    """The label a grid line would have: its value interpolated between two
    labelled lines (evenly spaced; geometric on a log axis), written with as
    significant digits as its neighbours (4 at least), and more while it
    reads as one of them. None when too few labels
    can be read."""
    known = []
    for at, text in labelled.items():
        try:
            known.append((positions.index(at), float(text), text))
        except ValueError:
            continue
    values = {value for _, value, _ in known}
    if len(values) < 2:
        return None
    (ia, va, _), (ib, vb, _) = sorted(known)[0], sorted(known)[-1]
    i = positions.index(position)
    linear = va + (vb - va) * (i - ia) / (ib - ia)
    geometric = va * (vb / va) ** ((i - ia) / (ib - ia)) if va > 0 and vb > 0 else None
    fits_linear = all(abs(va + (vb - va) * (j - ia) / (ib - ia) - v) <= 1e-9 * max(abs(va), abs(vb)) + 1e-300
                      for j, v, _ in known)
    value = linear if fits_linear or geometric is None else geometric
    texts = {text for _, _, text in known}
    digits = max([4] + [significant_digits(text) for text in texts])
    while digits < 17 and f"{value:.{digits}g}" in texts:
        digits += 1
    return f"{value:.{digits}g}"


def label_width(sample, text):
    """The width of a text in the font of a drawn label."""
    return (sample.right - sample.left) * len(text) / max(len(sample.text), 1)


def unlabelled_room(svg):
    """A grid line is unlabelled with room when its label (at least as wide
    as the widest drawn on its axis), at its place, keeps the gap to every
    label drawn and stays inside the document (and off the y title). An axis
    with fewer than two readable labels is not judged."""
    xs, ys, x_ticks, y_ticks = tick_texts(svg)
    faults = []
    if x_ticks:
        widest = max(x_ticks.values(), key=lambda t: t.right - t.left)
        drawn = [(t.left, t.right) for t in x_ticks.values()]
        positions = sorted(xs)
        for x in positions:
            if x in x_ticks:
                continue
            text = missing_label(positions, {at: t.text for at, t in x_ticks.items()}, x)
            if text is None:
                continue
            width = max(label_width(widest, text), widest.right - widest.left)
            left, right = x - width / 2, x + width / 2
            apart = all(right + TICK_GAP <= a or b + TICK_GAP <= left for a, b in drawn)
            if apart and left >= 0 and right <= VIEW_WIDTH:
                faults.append(f"the x grid line at {x} has room for a label and none")
    if y_ticks:
        widest = max(y_ticks.values(), key=lambda t: t.right - t.left)
        ascent, descent = float(widest.y) - widest.top, widest.bottom - float(widest.y)
        title = y_title_box(svg)
        drawn = [(t.left, t.right, t.top, t.bottom) for t in y_ticks.values()]
        positions = sorted(round(y, 1) for y in ys)
        for y in positions:
            if y in y_ticks:
                continue
            text = missing_label(positions, {at: t.text for at, t in y_ticks.items()}, y)
            if text is None:
                continue
            width = max(label_width(widest, text), widest.right - widest.left)
            # The label keeps the gap on its left, to the title and the edge.
            box = (90 - width - TICK_GAP, 90.0, y + 5 - ascent, y + 5 + descent)
            free = not any(overlaps(box, other) for other in drawn)
            if free and box[0] >= 0 and (title is None or not overlaps(box, title)):
                faults.append(f"the y grid line at {y} has room for a label and none")
    return faults


def first_token(text):
    return re.split(r"[\s,:]", text, maxsplit=1)[0]


def begins_with_word(text):
    """A word is two or more letters (hyphens joining them) that name no Greek letter."""
    token = first_token(text)
    return re.fullmatch(r"[A-Za-z]+(-[A-Za-z]+)*", token) is not None and len(token) >= 2 and \
        token.lower() not in GREEK


def symbol_led(meanings):
    """The meanings that begin with a symbol or a formula, and their capitalised forms."""
    for meaning in meanings:
        if meaning and meaning[0].islower() and not begins_with_word(meaning):
            yield meaning, meaning[0].upper() + meaning[1:]


def capitalised_symbols(figure, meanings):
    texts = [figure["title"], figure["caption"]] + [t.text for t in texts_of(figure["svg"])]
    faults = []
    for meaning, capital in symbol_led(meanings):
        # As much of the capitalised form as a cut text keeps.
        stem = capital[:12]
        for text in texts:
            for at in (m.start() for m in re.finditer(re.escape(stem), text)):
                # A capital after a letter is not where the meaning begins.
                if at == 0 or not text[at - 1].isalnum():
                    faults.append(f"{meaning!r} written {text[at:at + len(capital)]!r}")
                    break
    return sorted(set(faults))


def value_texts_off_bars(svg):
    """Each value text keeps off the other bars, off its own bar's top and
    bottom, over its own bar's middle, and inside the plot. Its own bar is the one drawn just before it."""
    root = ET.fromstring(svg)
    rects, owned, texts = [], [], iter(texts_of(svg))
    for element in root.iter():
        if element.tag == SVG + "rect" and re.fullmatch(r"nuvop-b\d?", element.get("class") or ""):
            x, y = float(element.get("x")), float(element.get("y"))
            rects.append((x, x + float(element.get("width")), y, y + float(element.get("height"))))
        elif element.tag == SVG + "text":
            t = next(texts)
            if t.cls == "nuvop-bt":
                owned.append((t, len(rects) - 1))
    faults = []
    for t, own in owned:
        box = (t.left, t.right, t.top, t.bottom)
        over = [r for k, r in enumerate(rects) if k != own and overlaps(box, r)]
        if over:
            faults.append(f"the value text {t.text!r} lies over {len(over)} other bar(s)")
        if own >= 0 and any(box[2] + ROUNDING < end < box[3] - ROUNDING for end in rects[own][2:]):
            faults.append(f"the value text {t.text!r} lies across its own bar's end")
        if own >= 0 and not box[0] - 1 <= (rects[own][0] + rects[own][1]) / 2 <= box[1] + 1:
            faults.append(f"the value text {t.text!r} stands off its own bar")
        inside = (PLOT[0] - ROUNDING <= t.left and t.right <= PLOT[1] + ROUNDING
                  and PLOT[2] - ROUNDING <= t.top and t.bottom <= PLOT[3] + ROUNDING)
        if not inside:
            faults.append(f"the value text {t.text!r} crosses the frame at x {t.left:.1f}..{t.right:.1f}, "
                          f"y {t.top:.1f}..{t.bottom:.1f}")
    return faults


def segments(d):
    points = []
    for command, x, y in re.findall(r"([ML])([-\d.]+),([-\d.]+)", d):
        points.append((command, float(x), float(y)))
    for (_, x0, y0), (command, x1, y1) in zip(points, points[1:]):
        if command == "L":
            yield x0, y0, x1, y1


def segment_meets_box(segment, box):
    """Whether the segment passes through the box (Liang-Barsky clipping)."""
    x0, y0, x1, y1 = segment
    left, right, top, bottom = box
    t0, t1 = 0.0, 1.0
    dx, dy = x1 - x0, y1 - y0
    for p, q in ((-dx, x0 - left), (dx, right - x0), (-dy, y0 - top), (dy, bottom - y0)):
        if p == 0:
            if q < 0:
                return False
        else:
            r = q / p
            if p < 0:
                t0 = max(t0, r)
            else:
                t1 = min(t1, r)
            if t0 > t1:
                return False
    return True


def marker_texts(svg):
    """The marker's texts, each with the count of curve pieces through it and
    whether it is drawn over a halo of the page. The headline above the plot
    shares the class; the marker's text is anchored inside it."""
    root = ET.fromstring(svg)
    paths = [p.get("d") for p in root.iter(SVG + "path") if re.fullmatch(r"nuvop-c\d?", p.get("class") or "")]
    for t in texts_of(svg):
        classes = t.cls.split()
        if "nuvop-mt" not in classes or t.y == "20":
            continue
        box = (t.left, t.right, t.top, t.bottom)
        yield t, sum(segment_meets_box(s, box) for d in paths for s in segments(d)), "nuvop-mh" in classes


def curves_through_marker(svg):
    return [f"a curve runs through the marker text {t.text!r} ({crossings} segments)"
            for t, crossings, halo in marker_texts(svg) if crossings and not halo]


def haloed_marker_texts(svg):
    """How many marker texts a curve crosses over their halo."""
    return sum(1 for _, crossings, halo in marker_texts(svg) if crossings and halo)
