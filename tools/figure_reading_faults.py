"""Faults that make a figure misread, measured on its SVG by the fonts'
advance widths (figure_text_metrics). The plot's frame, its grid lines and
tick labels are found from the SVG itself (the frame rectangle, the lines
that span it, the labels beside them), not from fixed coordinates.

- repeated_ticks: two grid lines of one axis with the same label;
- bare_axes: a y axis with three or more grid lines and at most one number;
- unlabelled_room: a grid line without a label where its label would fit;
- mixed_tick_forms: the labels of one linear axis with different decimals;
- notes_off_axis: the value a marker note (or the note line above the
  chart) names for the plotted output, or the marker's x, outside the range
  of the axis it marks;
- markers_off_curves: a marker farther than 2.5 units from every curve;
- capitalised_symbols: a symbol or formula whose first letter was turned
  into a capital ("phi_1" written "Phi_1");
- value_texts_off_bars: a bar's value text over another bar, across its own
  bar's end, not over its own bar's middle, or across the plot's frame;
- curves_through_marker: a curve drawn through the marker's text (one
  drawn over a halo of the page is counted apart, by haloed_marker_texts);
- titles_cut_for_room: an axis title cut shorter than the length rules cut
  it, its words given up for room;
- titles_losing_index: the x title of a sweep over a list's entry (or a
  matrix's cell) cut so that its index is lost;
- legends_under_curves: a curve drawn through the category list of a
  shaded chart;
- value_texts_out_of_bars: a value text written inside its bar that sticks
  out of the bar's sides (against the frame and the tick labels);
- markers_without_place: a sweep's marker note that no longer says where
  its value is found ("slope = 1.667" for "slope = 1.667 at x[4] = 17");
- bars_without_value_texts: a bar of a chart of at most 16 bars without
  its value text;
- crowded_value_texts: a bar's value text over another text, or so near a
  value text beside it that the two read as one.

An axis whose tick labels leave out a factor or an offset names them in its
scale text (scale_texts), at its end, apart from its title.

Each returns a list of fault sentences.
"""
import copy
import math
import re
import xml.etree.ElementTree as ET

from figure_text_metrics import SVG, VIEW_WIDTH, text_boxes

TICK_GAP = 6.0
# Coordinates are written with one decimal.
ROUNDING = 0.05
# A marker stands on its curve when a curve passes this close to its centre.
MARKER_REACH = 2.5
# A y label belongs to the grid line its middle lies this close to.
LABEL_REACH = 8.0
# The length rules cut a title to 48 characters at the fewest.
SHORTEST_RULED_CUT = 48
# The figures whose bars carry value texts, up to this many bars.
BAR_CHART_KINDS = {"vector", "choice", "genotype", "named_values", "side_by_side"}
MOST_VALUE_TEXTS = 16
# Two value texts side by side keep a gap of their size (nearer, two
# numbers read as one); one above the other keep a unit between their boxes.
VALUE_TEXT_SIDE_GAP = 1.0
VALUE_TEXT_LINE_GAP = 1.0
GREEK = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu",
         "nu", "xi", "omicron", "pi", "rho", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega"}
NUMBER = r"-?\d+(?:\.\d*)?(?:e[-+]\d+)?"


class Text:
    def __init__(self, element, box):
        self.cls = element.get("class") or ""
        self.x = element.get("x")
        self.y = element.get("y")
        self.anchor = element.get("text-anchor", "start")
        self.style = element.get("style") or ""
        self.transform = element.get("transform")
        self.text, self.left, self.right, self.top, self.bottom = box


def texts_of(svg):
    root = ET.fromstring(svg)
    return [Text(e, b) for e, b in zip(root.iter(SVG + "text"), text_boxes(svg))]


def plot_frame(svg):
    """(left, right, top, bottom) of the plot's frame rectangle; None without one."""
    for rect in ET.fromstring(svg).iter(SVG + "rect"):
        if rect.get("class") == "nuvop-f" and rect.get("width") and rect.get("height"):
            x, y = float(rect.get("x")), float(rect.get("y"))
            return x, x + float(rect.get("width")), y, y + float(rect.get("height"))
    return None


def grid_lines(svg):
    """The x positions of the grid lines spanning the frame from top to
    bottom and the y positions of those spanning it from left to right."""
    frame = plot_frame(svg)
    if frame is None:
        return [], []
    left, right, top, bottom = frame
    xs, ys = [], []
    for line in ET.fromstring(svg).iter(SVG + "line"):
        if line.get("class") != "nuvop-g":
            continue
        x1, y1, x2, y2 = (float(line.get(k)) for k in ("x1", "y1", "x2", "y2"))
        if x1 == x2 and abs(y1 - top) <= ROUNDING and abs(y2 - bottom) <= ROUNDING:
            xs.append(x1)
        elif y1 == y2 and abs(x1 - left) <= ROUNDING and abs(x2 - right) <= ROUNDING:
            ys.append(y1)
    return xs, ys


def tick_texts(svg):
    """The x tick labels (centred on a vertical grid line under the frame)
    and the y tick labels (right-aligned left of the frame, by the grid line
    at their middle), each by its grid line's position."""
    xs, ys = grid_lines(svg)
    frame = plot_frame(svg)
    if frame is None:
        return xs, ys, {}, {}
    texts = [t for t in texts_of(svg) if t.cls == "nuvop-t" and t.transform is None]
    x_ticks = {float(t.x): t for t in texts
               if t.anchor == "middle" and t.top >= frame[3] - ROUNDING and float(t.x) in xs}
    y_ticks = {}
    for t in texts:
        if t.anchor != "end" or t.right > frame[0] + ROUNDING or not ys:
            continue
        middle = (t.top + t.bottom) / 2
        nearest = min(ys, key=lambda y: abs(y - middle))
        if abs(nearest - middle) <= LABEL_REACH:
            y_ticks[round(nearest, 1)] = t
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


def joined_lines(lines):
    """The lines of one title or note as one Text: their words joined, their boxes united."""
    if not lines:
        return None
    title = copy.copy(lines[0])
    title.text = " ".join(line.text for line in lines)
    title.left, title.right = min(t.left for t in lines), max(t.right for t in lines)
    title.top, title.bottom = min(t.top for t in lines), max(t.bottom for t in lines)
    return title


def axis_titles(svg):
    """The x title (level under the plot) and the y title (turned upwards,
    on one or two lines), as Texts or None."""
    x_title, y_lines = None, []
    for t in texts_of(svg):
        if t.cls == "nuvop-l":
            if t.transform is not None:
                y_lines.append(t)
            else:
                x_title = t
    return x_title, joined_lines(y_lines)


def scale_texts(svg):
    """What the tick labels of each axis leave out (a factor, an offset), as
    Texts or None: the x axis's right-aligned under its tick labels, the y
    axis's above the frame's top left corner."""
    frame = plot_frame(svg)
    x_scale = y_scale = None
    if frame is None:
        return None, None
    for t in texts_of(svg):
        if t.cls != "nuvop-t" or t.transform is not None:
            continue
        if t.anchor == "start" and t.bottom <= frame[2] + ROUNDING:
            y_scale = t
        elif t.anchor == "end" and t.left >= frame[0] and t.top > frame[3] + 2 * TICK_GAP:
            x_scale = t
    return x_scale, y_scale


def cut_titles(svg):
    """The axis titles drawn shorter than they were written (with a
    "..."), each as (axis, text, whether its axis has a scale text)."""
    x_scale, y_scale = scale_texts(svg)
    return [(axis, title.text, scale is not None)
            for axis, title, scale in zip("xy", axis_titles(svg), (x_scale, y_scale))
            if title is not None and "..." in title.text]


def titles_cut_for_room(svg):
    """An axis title cut to fewer characters than the length rules keep (48
    to 62): it gave up its words for room, to a scale or to the labels."""
    return [f"the {axis} title {text!r} is cut to {len(text)} characters"
            for axis, text, _ in cut_titles(svg) if len(text) < SHORTEST_RULED_CUT]


def y_title_box(svg):
    _, title = axis_titles(svg)
    return None if title is None else (title.left, title.right, title.top, title.bottom)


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
            # The label keeps the gap on its left, to the title and the edge,
            # and stands at its line as the drawn ones stand at theirs.
            at = next(at for at, t in y_ticks.items() if t is widest)
            baseline = y + float(widest.y) - at
            box = (widest.right - width - TICK_GAP, widest.right, baseline - ascent, baseline + descent)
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
    bottom, has its middle over its own bar, and stays inside the plot. Its
    own bar is the one drawn just before it."""
    root = ET.fromstring(svg)
    frame = plot_frame(svg)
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
        if own >= 0 and not rects[own][0] - ROUNDING <= (box[0] + box[1]) / 2 <= rects[own][1] + ROUNDING:
            faults.append(f"the value text {t.text!r} stands off its own bar")
        inside = frame is not None and (frame[0] - ROUNDING <= t.left and t.right <= frame[1] + ROUNDING
                                        and frame[2] - ROUNDING <= t.top and t.bottom <= frame[3] + ROUNDING)
        if not inside:
            faults.append(f"the value text {t.text!r} crosses the frame at x {t.left:.1f}..{t.right:.1f}, "
                          f"y {t.top:.1f}..{t.bottom:.1f}")
    return faults


def bare_axes(svg):
    """A y axis with three or more grid lines and at most one number."""
    _, ys, _, y_ticks = tick_texts(svg)
    if len(ys) >= 3 and len(y_ticks) <= 1:
        return [f"the y axis has {len(ys)} grid lines and {len(y_ticks)} number(s)"]
    return []


def decimals(label):
    return len(label.split(".", 1)[1]) if "." in label else 0


def linear_labels(ticks, least=2):
    """The labels' values by position when they lie on one straight line
    (a linear axis); None for a log axis or fewer than `least` numbers."""
    known = []
    for at, t in sorted(ticks.items()):
        try:
            known.append((at, float(t.text)))
        except ValueError:
            return None
    if len({v for _, v in known}) < max(least, 2):
        return None
    (pa, va), (pb, vb) = known[0], known[-1]
    slope = (vb - va) / (pb - pa)
    scale = max(abs(va), abs(vb))
    if any(abs(va + slope * (p - pa) - v) > 1e-6 * scale + 0.02 * abs(slope) for p, v in known):
        return None
    return known


def mixed_tick_forms(svg):
    _, _, x_ticks, y_ticks = tick_texts(svg)
    faults = []
    for axis, ticks in (("x", x_ticks), ("y", y_ticks)):
        # Two labels lie on a line whatever the axis: three tell a linear one.
        if linear_labels(ticks, 3) is None:
            continue
        places = sorted({decimals(t.text) for t in ticks.values()})
        if len(places) > 1 or any("e" in t.text for t in ticks.values()):
            faults.append(f"the {axis} axis writes its labels in mixed forms: "
                          + ", ".join(t.text for _, t in sorted(ticks.items())))
    return faults


def read_scale(scale):
    """(factor, offset) of an axis's scale text: '×1e-06 + 98.600030' gives
    (1e-06, 98.60003): a label l reads the value l × factor + offset."""
    if scale is None:
        return 1.0, 0.0
    match = re.fullmatch(r"(?:×1e([-+]\d+))? ?(?:([-+]) (" + NUMBER + r"))?", scale.text)
    if match is None:
        raise ValueError(f"unreadable scale text {scale.text!r}")
    factor = 10.0 ** int(match.group(1)) if match.group(1) else 1.0
    offset = float(match.group(3)) * (1 if match.group(2) == "+" else -1) if match.group(3) else 0.0
    return factor, offset


def axis_range(ticks, low_end, high_end, scale):
    """The values at the two ends of a linear axis, read from its labels and
    scale text; None when they cannot be read."""
    known = linear_labels(ticks)
    if known is None:
        return None
    factor, offset = read_scale(scale)
    (pa, va), (pb, vb) = known[0], known[-1]
    at = lambda p: (va + (vb - va) * (p - pa) / (pb - pa)) * factor + offset
    return sorted((at(low_end), at(high_end)))


def marker_note(svg):
    """The marker's note inside the plot as one Text, its lines joined (a
    note too long for one line is written on two); None without one. The
    note line above the plot shares the class."""
    frame = plot_frame(svg)
    if frame is None:
        return None
    return joined_lines([t for t in texts_of(svg) if "nuvop-mt" in t.cls.split() and t.bottom > frame[2]])


def notes_off_axis(svg):
    """The marker note "name = v at x = w" names v inside the y axis's
    range and w inside the x axis's; the note line above the chart names
    the same output's value inside the y range too."""
    frame = plot_frame(svg)
    note = marker_note(svg)
    match = note and re.match(r"(\S+) = (" + NUMBER + r")(?: at \S+ = (" + NUMBER + r"))?$", note.text)
    if not match:
        return []
    _, _, x_ticks, y_ticks = tick_texts(svg)
    x_scale, y_scale = scale_texts(svg)
    y_range = axis_range(y_ticks, frame[3], frame[2], y_scale)
    x_range = axis_range(x_ticks, frame[0], frame[1], x_scale)
    name, value, where = match.group(1), float(match.group(2)), match.group(3)
    checks = [("marker note", value, y_range, "y")]
    if where is not None:
        checks.append(("marker note", float(where), x_range, "x"))
    for line in texts_of(svg):
        if "nuvop-mt" in line.cls.split() and line.bottom <= frame[2]:
            for phrase in re.findall(r"(?:^|;\s+)" + re.escape(name) + r" = (" + NUMBER + r")", line.text):
                checks.append(("note line", float(phrase), y_range, "y"))
    return [f"the {what} {note.text if what == 'marker note' else name} names {v!r}, outside the "
            f"{axis} axis's {bounds[0]!r} .. {bounds[1]!r}"
            for what, v, bounds, axis in checks if bounds is not None and not bounds[0] <= v <= bounds[1]]


def distance_to_segment(px, py, segment):
    x0, y0, x1, y1 = segment
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def markers_off_curves(svg):
    """A chart with curves and a marker: some drawn piece of a curve passes
    within 2.5 units of the marker's centre (a lone point draws nothing)."""
    root = ET.fromstring(svg)
    paths = [p.get("d") for p in root.iter(SVG + "path") if re.fullmatch(r"nuvop-c\d?", p.get("class") or "")]
    pieces = [s for d in paths for s in segments(d)]
    faults = []
    for marker in root.iter(SVG + "circle"):
        if marker.get("class") != "nuvop-m" or not pieces:
            continue
        cx, cy = float(marker.get("cx")), float(marker.get("cy"))
        nearest = min(distance_to_segment(cx, cy, piece) for piece in pieces)
        if nearest > MARKER_REACH:
            faults.append(f"the marker at ({cx}, {cy}) lies {nearest:.1f} units from the nearest curve")
    return faults


def commands(d):
    return [(command, float(x), float(y)) for command, x, y in re.findall(r"([ML])([-\d.]+),([-\d.]+)", d)]


def segments(d):
    drawn = commands(d)
    for (_, x0, y0), (command, x1, y1) in zip(drawn, drawn[1:]):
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
    shares the class; the marker's text stands inside the plot."""
    root = ET.fromstring(svg)
    frame = plot_frame(svg)
    paths = [p.get("d") for p in root.iter(SVG + "path") if re.fullmatch(r"nuvop-c\d?", p.get("class") or "")]
    for t in texts_of(svg):
        classes = t.cls.split()
        if "nuvop-mt" not in classes or frame is None or t.bottom <= frame[2]:
            continue
        box = (t.left, t.right, t.top, t.bottom)
        yield t, sum(segment_meets_box(s, box) for d in paths for s in segments(d)), "nuvop-mh" in classes


def curves_through_marker(svg):
    return [f"a curve runs through the marker text {t.text!r} ({crossings} segments)"
            for t, crossings, halo in marker_texts(svg) if crossings and not halo]


def haloed_marker_texts(svg):
    """How many marker texts a curve crosses over their halo."""
    return sum(1 for _, crossings, halo in marker_texts(svg) if crossings and halo)


def titles_losing_index(figure):
    """A sweep over an entry says so in its title ("..., entry 3 varies"):
    its x title keeps the index."""
    index = re.search(r", ((?:entry|row) \d+(?: column \d+)?) varies$", figure["title"])
    x_title, _ = axis_titles(figure["svg"])
    if index is None or x_title is None or index.group(1) in x_title.text:
        return []
    return [f"the x title {x_title.text!r} has lost its index {index.group(1)!r}"]


def curve_segments(svg):
    root = ET.fromstring(svg)
    return [s for p in root.iter(SVG + "path") if re.fullmatch(r"nuvop-c\d?", p.get("class") or "")
            for s in segments(p.get("d"))]


def legends_under_curves(svg):
    """The category list of a shaded chart (its texts inside the plot) is
    crossed by no curve."""
    frame = plot_frame(svg)
    if frame is None:
        return []
    pieces = curve_segments(svg)
    faults = []
    for t in texts_of(svg):
        if t.cls != "nuvop-lt" or t.top < frame[2]:
            continue
        # The swatch stands 16 units before the text.
        box = (t.left - 16, t.right, t.top, t.bottom)
        crossing = sum(segment_meets_box(piece, box) for piece in pieces)
        if crossing:
            faults.append(f"a curve runs through the category {t.text!r} ({crossing} segments)")
    return faults


def value_texts_out_of_bars(svg):
    """A value text written inside its own bar (under its top) keeps within
    the bar's sides. Its own bar is the one drawn just before it."""
    root = ET.fromstring(svg)
    rect, texts, faults = None, iter(texts_of(svg)), []
    for element in root.iter():
        if element.tag == SVG + "rect" and re.fullmatch(r"nuvop-b\d?", element.get("class") or ""):
            x, y = float(element.get("x")), float(element.get("y"))
            rect = (x, x + float(element.get("width")), y, y + float(element.get("height")))
        elif element.tag == SVG + "text":
            t = next(texts)
            if t.cls != "nuvop-bt" or rect is None:
                continue
            inside = rect[2] - ROUNDING <= t.top and t.bottom <= rect[3] + ROUNDING
            if inside and (t.left < rect[0] - ROUNDING or t.right > rect[1] + ROUNDING):
                faults.append(f"the value text {t.text!r} is written inside its bar and out of its sides")
    return faults


def markers_without_place(figure):
    """A sweep's marker note names the value and where it is found, whole:
    "name = v at x = w", never cut."""
    svg = figure["svg"]
    marked = any(c.get("class") == "nuvop-m" for c in ET.fromstring(svg).iter(SVG + "circle"))
    note = marker_note(svg)
    if figure["kind"] != "sweep_chart" or not marked or note is None:
        return []
    if re.fullmatch(r"\S.* = .+ at .+ = .+", note.text) and not note.text.endswith("..."):
        return []
    return [f"the marker's note {note.text!r} does not say where its value is found"]


def bars_with_value_texts(svg):
    """The bars inside the plot (legend swatches stand above it), each with
    the value text drawn after it, or None."""
    frame = plot_frame(svg)
    if frame is None:
        return []
    bars, texts = [], iter(texts_of(svg))
    for element in ET.fromstring(svg).iter():
        if element.tag == SVG + "rect" and re.fullmatch(r"nuvop-b\d?", element.get("class") or ""):
            if float(element.get("y")) >= frame[2] - ROUNDING:
                bars.append(None)
        elif element.tag == SVG + "text":
            t = next(texts)
            if t.cls == "nuvop-bt" and bars and bars[-1] is None:
                bars[-1] = t
    return bars


def bars_without_value_texts(figure):
    """Every bar of a bar chart of at most 16 bars has its value text."""
    if figure["kind"] not in BAR_CHART_KINDS:
        return []
    bars = bars_with_value_texts(figure["svg"])
    if len(bars) > MOST_VALUE_TEXTS:
        return []
    return [f"bar {i + 1} of {len(bars)} has no value text" for i, t in enumerate(bars) if t is None]


def crowded_value_texts(svg):
    """A bar's value text overlaps no other text, keeps its size's width
    from a value text beside it and a unit from one above or under it."""
    texts = texts_of(svg)
    faults = []
    for i, t in enumerate(texts):
        if t.cls != "nuvop-bt":
            continue
        for j, other in enumerate(texts):
            if j == i or (other.cls == "nuvop-bt" and j < i):
                continue
            both = other.cls == "nuvop-bt"
            # A text's box is one size high, from its ascender to its descender.
            side = VALUE_TEXT_SIDE_GAP * max(t.bottom - t.top, other.bottom - other.top) if both else 0.0
            line = VALUE_TEXT_LINE_GAP if both else 0.0
            if overlaps((t.left - side, t.right + side, t.top - line, t.bottom + line),
                        (other.left, other.right, other.top, other.bottom)):
                faults.append(f"the value text {t.text!r} crowds {other.text!r}")
    return faults
