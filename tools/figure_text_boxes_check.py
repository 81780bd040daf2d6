#!/usr/bin/python3
"""Plans the figures of a varied corpus (figure_corpus: every worked example,
long, huge, tiny and negative series, 1 to 16 bars, log axes) and of a few
inputs that once drew texts over each other (monthly seasonal indices of
long series, tick labels in exponent form, whole-number sweeps), measures
every SVG text by the fonts' advance widths, and checks that no two texts
overlap, that every text stays inside the document, that a text placed
inside the plot stays inside it, that the axis of a whole-number sweep has
whole-number ticks only, and that nothing reads wrong (figure_reading_faults):
no tick text twice on one axis, no y axis of three or more grid lines with
at most one number, no grid line with room and no label, no axis whose
labels differ in form, no note naming a value outside the axis it marks, no
marker off its curve, no symbol capitalised, no value text off its own bar
or over another bar or the frame, no curve through the marker's text, no
axis title cut for room or cut past its entry's index, no curve through a
shaded chart's category list, no value text inside its bar and out of its
sides, no marker note without where its value is found, no bar of a chart
of up to 16 without its value text, no value text over another text or
crowding one beside it; and, against each answer as nuvo-solve gives it (figure_value_texts),
no caption, value texts or note writing one text for two different values,
no single number of a note out of its place among the numbers around it or
a whole number not written whole, no typed value quoted otherwise than typed,
no number text past 12 significant digits unless typed so, no value written
two ways in one figure. Besides the corpus, the requests whose figures once read wrong this way.

Prints the counts, then each fault. Usage:
figure_text_boxes_check.py PATH_TO_NUVO_FIGURES (nuvo-solve beside it)
"""
import json
import pathlib
import re
import subprocess
import sys

from figure_text_metrics import VIEW_HEIGHT, VIEW_WIDTH, text_boxes
from figure_corpus import corpus, noisy_series
from figure_reading_faults import (axis_titles, bare_axes, bars_without_value_texts, begins_with_word,
                                   capitalised_symbols, crowded_value_texts, curves_through_marker,
                                   haloed_marker_texts, legends_under_curves, markers_off_curves,
                                   markers_without_place, mixed_tick_forms, notes_off_axis, plot_frame,
                                   repeated_ticks, tick_texts, titles_cut_for_room, titles_losing_index,
                                   unlabelled_room, value_texts_off_bars, value_texts_out_of_bars)
from figure_value_texts import (answer_values, caption_faults, long_number_faults, note_faults, placed_number_faults,
                                two_ways_faults, typed_faults, value_text_faults)
from nuvo_figures_check import PACK

# Coordinates are written with one decimal.
ROUNDING = 0.05


def series(count, season, seed):
    """A monthly-looking series: level, slow trend, a seasonal swing and a
    little noise."""
    return ", ".join(f"{v:.4f}" for v in noisy_series(count, seed, season=season, swing=0.3, noise=0.05))


def extra_requests():
    for count in (600, 2400, 3000):
        for key in ("seasonal_indices_additive", "seasonal_indices_multiplicative", "seasonally_adjusted_additive"):
            yield {"key": key, "inputs": {"x": series(count, 12, count), "m": "12"}, "target": None}
    for phi in ("0.7", "0.5"):
        yield {"key": "ar1_forecast", "inputs": {"x": "1e300", "phi": phi, "mu": "-1e300", "h": "3"}, "target": None}
    yield {"key": "ar_least_squares", "inputs": {"x": series(40, 12, 7), "p": "2"}, "target": None}
    yield {"key": "differencing", "inputs": {"x": series(40, 12, 9), "d": "1"}, "target": None}
    yield from misread_requests()


def misread_requests():
    """Requests whose figures once quoted a typed value rounded, named a
    number with too few digits to tell it from its neighbours, wrote a whole
    number in exponent form, drew a text under a curve or out of its bar,
    or left bars without their value texts."""
    near_98_6 = ", ".join(f"{98.6 + 1e-6 * t:.10g}" for t in range(36))
    falling = ", ".join(f"{v - 0.02 * t:.8g}" for t, v in enumerate(noisy_series(5000, 7)))
    billions = {"y": "1000000010, 1000000012, 1000000014, 1000000013",
                "f": "1000000011, 1000000012, 1000000013, 1000000015"}
    for inputs in ({"key": "holt_update", "inputs": {"l": "-1100", "b": "0.01", "y": "-1099.98", "alpha": "0.5",
                                                     "beta": "0.3", "h": "1"}},
                   {"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7", "mu": "123456789", "h": "3"}},
                   {"key": "ar1_forecast", "inputs": {"x": "123456800", "phi": "0.7", "mu": "123456789", "h": "3"}},
                   {"key": "kalman_step", "inputs": {"m": "98.6", "p": "1", "z": "98.600001", "q": "1", "r": "1"}},
                   {"key": "kalman_filter_local_level", "inputs": {"x": near_98_6, "q": "1e-12", "r": "1e-12",
                                                                   "m0": "98.6", "p0": "5"}},
                   {"key": "mann_kendall_test", "inputs": {"x": falling}},
                   {"key": "ar2_stationarity", "inputs": {"phi1": "0.5", "phi2": "0.3"}},
                   {"key": "psi_weights", "inputs": {"phi": "0.95", "theta": "0.3", "K": "16"}},
                   # The worked example's weights at 13 and 14 lags: tiny
                   # values of alternate signs once crowded or went unwritten.
                   {"key": "pi_weights", "inputs": {"phi": "0.5", "theta": "0.3", "K": "13"}},
                   {"key": "pi_weights", "inputs": {"phi": "0.5", "theta": "0.3", "K": "14"}},
                   {"key": "mean_squared_error", "inputs": billions},
                   {"key": "holt_linear_trend", "inputs": {"x": "10, 12, 13, 15, 16", "alpha": "0.5",
                                                           "beta": "0.3"}}):
        yield {**inputs, "target": None}
    yield from noisy_digit_requests()


def noisy_digit_requests():
    """Requests whose answers carry a double's rounding noise in their last
    digits, or values at and past 2^53, all whole: the figures once wrote
    the noise ("variance = 0.7999999999999998", "4890000000000002") and
    one value two ways."""
    near_1100 = ", ".join(f"{-1100 + 0.01 * t:.8g}" for t in range(36))
    near_1e16 = ", ".join(f"{1.2e16 + 1e14 * (t % 5):.6g}" for t in range(12))
    near_1e_12 = ", ".join(f"{1e-12 * (1 + 0.2 * t * t):.6g}" for t in range(8))
    for key, inputs in (
            ("kalman_update", {"m": "10", "p": "4", "z": "12", "r": "1"}),
            ("simple_moving_average", {"x": "1e-11, 1.2e-11, 1.4e-11, 1.3e-11, 1.5e-11", "k": "3"}),
            ("ar_forecast", {"x": "1e16, 1.1e16, 1.2e16", "phi": "0.5, 0.2", "c": "1", "h": "3"}),
            ("arima_p10_forecast", {"x": near_1100, "phi": "0.4", "h": "3"}),
            ("mean_forecast_error", {"y": near_1e16, "f": ", ".join(f"{1.2e16 + 3e13 * t:.6g}" for t in range(12))}),
            ("kalman_filter_local_level", {"x": near_1e16, "q": "0.5", "r": "2", "m0": "1e16", "p0": "5"}),
            ("linearly_weighted_moving_average", {"x": near_1e16, "k": "3"}),
            ("differencing", {"x": near_1e_12, "d": "1"})):
        yield {"key": key, "inputs": inputs, "target": None}


def whole_number_titles(pack):
    """The axis titles that sweeps over a whole-number input begin with, by
    capability: the input's meaning, its first letter capitalised when it is a word."""
    return {procedure["key"]: [i["meaning"][:1].upper() + i["meaning"][1:] if begins_with_word(i["meaning"])
                               else i["meaning"]
                               for i in procedure["inputs"] if i.get("type") == "integer"]
            for procedure in pack["procedures"]}


def sweeps_whole_numbers(figure, titles):
    x_title, _ = axis_titles(figure["svg"])
    if figure["kind"] != "sweep_chart" or x_title is None:
        return False
    stem = x_title.text.removesuffix("...")
    return any(title.startswith(stem) for title in titles)


def overlap(a, b):
    return a[1] < b[2] and b[1] < a[2] and a[3] < b[4] and b[3] < a[4]


def inside(box, left, right, top, bottom):
    return (left - ROUNDING <= box[1] and box[2] <= right + ROUNDING
            and top - ROUNDING <= box[3] and box[4] <= bottom + ROUNDING)


def anchored_in_plot(box, frame):
    """Whether the text's own position lies inside the plot: the middle of its box."""
    x, y = (box[1] + box[2]) / 2, (box[3] + box[4]) / 2
    return frame[0] < x < frame[1] and frame[2] < y < frame[3]


def meanings_of(pack):
    """The meanings of each capability's inputs and outputs, by key."""
    return {procedure["key"]: [entry.get("meaning", "") for entry in procedure["inputs"] + procedure["outputs"]]
            for procedure in pack["procedures"]}


# The kinds of fault, in the order they are counted and printed.
KINDS = ("overlapping pairs", "outside texts", "fractional whole-number ticks", "repeated tick texts",
         "y axes without numbers", "grid lines with room and no label", "axes of mixed label forms",
         "notes off their axis", "markers off their curve", "capitalised symbols", "value texts off their bar",
         "curves through a marker's text", "titles cut for room", "titles losing their index",
         "curves through a category list", "value texts out of their bar's sides", "captions repeating a text",
         "value texts repeating a text", "notes repeating a text", "numbers out of their place",
         "typed values quoted otherwise", "numbers past 12 digits", "values written two ways",
         "marker notes without their place", "bars without a value text", "crowded value texts")


def figure_faults(figure, whole_number_titles_of_key, meanings, request, outputs):
    """Each kind of fault of one figure, as a list of sentences."""
    svg = figure["svg"]
    boxes = [box for box in text_boxes(svg) if box[0]]
    frame = plot_frame(svg)
    found = {kind: [] for kind in KINDS}
    found["overlapping pairs"] = [f"{a[0]!r} and {b[0]!r} overlap"
                                  for i, a in enumerate(boxes) for b in boxes[i + 1:] if overlap(a, b)]
    found["outside texts"] = [f"{box[0]!r} drawn at x {box[1]:.1f}..{box[2]:.1f}, y {box[3]:.1f}..{box[4]:.1f}"
                              for box in boxes
                              if not inside(box, 0, VIEW_WIDTH, 0, VIEW_HEIGHT)
                              or (frame is not None and anchored_in_plot(box, frame) and not inside(box, *frame))]
    if sweeps_whole_numbers(figure, whole_number_titles_of_key):
        found["fractional whole-number ticks"] = [f"a whole-number axis has the tick {t.text}"
                                                  for t in tick_texts(svg)[2].values()
                                                  if not re.fullmatch(r"-?\d+", t.text)]
    found["repeated tick texts"] = repeated_ticks(svg)
    found["y axes without numbers"] = bare_axes(svg)
    found["grid lines with room and no label"] = unlabelled_room(svg)
    found["axes of mixed label forms"] = mixed_tick_forms(svg)
    found["notes off their axis"] = notes_off_axis(svg)
    found["markers off their curve"] = markers_off_curves(svg)
    found["capitalised symbols"] = capitalised_symbols(figure, meanings)
    found["value texts off their bar"] = value_texts_off_bars(svg)
    found["curves through a marker's text"] = curves_through_marker(svg)
    found["titles cut for room"] = titles_cut_for_room(svg)
    found["titles losing their index"] = titles_losing_index(figure)
    found["curves through a category list"] = legends_under_curves(svg)
    found["value texts out of their bar's sides"] = value_texts_out_of_bars(svg)
    found["captions repeating a text"] = caption_faults(figure, request, outputs)
    found["value texts repeating a text"] = value_text_faults(figure, outputs)
    found["notes repeating a text"] = note_faults(figure, request, outputs)
    found["numbers out of their place"] = placed_number_faults(figure, request, outputs)
    found["typed values quoted otherwise"] = typed_faults(figure, request)
    found["numbers past 12 digits"] = long_number_faults(figure, request)
    found["values written two ways"] = two_ways_faults(figure, outputs)
    found["marker notes without their place"] = markers_without_place(figure)
    found["bars without a value text"] = bars_without_value_texts(figure)
    found["crowded value texts"] = crowded_value_texts(svg)
    return found


def solved_outputs(program, requests):
    """Each request's outputs by name, as nuvo-solve beside nuvo-figures answers it."""
    solver = pathlib.Path(program).with_name("nuvo-solve")
    run = subprocess.run([solver], input="\n".join(json.dumps(r) for r in requests) + "\n", capture_output=True,
                         text=True, timeout=900)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(requests):
        raise RuntimeError(f"nuvo-solve: {len(lines)} lines for {len(requests)} requests, status {run.returncode}")
    return [answer_values(json.loads(line)) for line in lines]


def main():
    pack = json.loads(PACK.read_text())
    requests = corpus() + list(extra_requests())
    run = subprocess.run([sys.argv[1], "--stopped-clock"], input="\n".join(json.dumps(r) for r in requests) + "\n",
                         capture_output=True, text=True, timeout=900)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(requests):
        print(f"{len(lines)} lines for {len(requests)} requests, status {run.returncode}: {run.stderr}")
        return 1
    titles = whole_number_titles(pack)
    meanings = meanings_of(pack)
    outputs = solved_outputs(sys.argv[1], requests)
    figures = haloed = 0
    counts = dict.fromkeys(KINDS, 0)
    faults = []
    for number, (request, line) in enumerate(zip(requests, lines), 1):
        answer = json.loads(line)
        for figure in answer.get("figures", []):
            figures += 1
            haloed += haloed_marker_texts(figure["svg"])
            found = figure_faults(figure, titles[request["key"]], meanings[request["key"]], request, outputs[number - 1])
            for kind, sentences in found.items():
                counts[kind] += len(sentences)
                faults += [f"request {number} ({request['key']}) {figure['slug']}: {s}" for s in sentences]
    print(f"requests {len(requests)}, figures checked {figures}, "
          + ", ".join(f"{kind} {count}" for kind, count in counts.items())
          + f" (marker texts crossed over a halo {haloed})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
