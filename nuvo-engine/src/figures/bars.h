#pragma once
// The body of every bar chart: one group of bars per entry label, a linear
// or logarithmic value axis, marked entries in a second colour, values on the
// bars when there are few, thinned labels when there are many, and a legend
// when there are several series.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "figures/spec.h"
#include "num/shown_numbers.h"

namespace nuvo {

// The most bars that carry value texts, and so the most entries of a list
// a figure writes out; a caption and a note write fewer.
inline constexpr std::size_t kMostValueTexts = 16;

// The value axis of the bars: logarithmic when the values are positive and
// span more than a factor 10^4, else linear with zero inside and a margin of
// 6 percent, and at least top_room units over the highest value (and on a
// linear axis bottom_room units under the lowest value below zero). values
// holds every present value.
AxisScale bar_value_scale(const std::vector<double>& values, double top_room = 0, double bottom_room = 0);

// The SVG body, empty when there is no label or no present value. Marked
// entries (0-based) count only when there is exactly one series. The value
// texts take `value_digits` significant digits at the least.
std::string draw_bar_chart(const std::vector<std::string>& labels, const std::vector<BarSeries>& series,
                           const std::vector<std::size_t>& marked, std::string_view x_title,
                           std::string_view y_title, std::string_view note, int value_digits = kFigureDigits);

}  // namespace nuvo
