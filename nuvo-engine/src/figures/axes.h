#pragma once
// The pieces every chart shares: the tick ladder of a scale, the grid with
// tick labels, the plot frame, the axis titles, the note line above the plot,
// the legend of series swatches, and cutting a label on the left.
// Each drawing operation appends SVG elements to a body being built.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/spec.h"

namespace nuvo {

// One legend swatch: its label and the class of the swatch ("nuvop-c2",
// "nuvop-b3", ...).
struct LegendEntry {
  std::string label;
  std::string_view swatch_class;
};

// The values at which a scale gets a grid line and a label, increasing:
// steps of 1, 2 or 5 times a power of ten on a linear scale (3 to 8 ticks),
// powers of ten on a log scale (at most 6). A whole-number scale steps by 1
// at least.
std::vector<double> tick_values(const AxisScale& scale);

// The significant digits a value on the scale needs to read as precisely as
// its tick labels: 4 at least, more on a narrow range far from zero.
int axis_digits(const AxisScale& scale);

// Appends the x grid and labels, the y grid and labels, the frame of the plot,
// the x title, the y title and the note. An absent scale draws no ticks; an
// empty title or note draws nothing. A category axis passes no x scale.
// What an axis's labels leave out of its values (a factor, an offset) is
// named once at the axis's end, so the title stays whole: a y title of up to
// 52 characters takes two lines where one is too short. Returns the x from
// which the band above the plot is free for a legend.
double draw_axes(std::string& body, const std::optional<AxisScale>& x, const std::optional<AxisScale>& y,
               std::string_view x_title, std::string_view y_title, std::string_view note);

// Appends the note line above the plot (when the note is not empty), cut
// to what the plot's width holds.
void draw_note(std::string& body, std::string_view note);
// The most characters the note line holds within the plot's width.
std::size_t note_characters();

// Appends the legend, right-aligned above the plot: the last labelled entries
// (at most four), the last one rightmost, as many as stay right of free_from.
void draw_legend(std::string& body, const std::vector<LegendEntry>& entries, double free_from = 0);

// Opens the group that cuts drawing to the plot area; the caller closes it
// with "</g>". The frame puts in the clip-path id.
void open_plot_clip(std::string& body);

// Gives an empty, reversed or infinite range room: 1 on each side of a zero
// lo, else a tenth of |lo|.
void widen_degenerate(double& lo, double& hi);

// Widens both ends by the fraction of the range.
void add_margin(double& lo, double& hi, double fraction);

// The text itself when it has at most n characters (n >= 2); else ".."
// followed by its last n - 2 characters.
std::string shorten_left(std::string_view text, std::size_t n);

// The classes of the series at position k, cycling after four.
std::string_view curve_class(std::size_t k);
std::string_view dot_class(std::size_t k);
std::string_view bar_class(std::size_t k);
std::string_view shade_class(std::size_t k);

}  // namespace nuvo
