/*
 * Chooses a chart for answers that contain lists of numbers. The usable lists are collected first;
 * if one rises steadily and others of its length hold fractions, those are drawn as curves against
 * it. Otherwise the first list is shown entry by entry with related lists beside it, as bars when
 * short and as a line chart when long. The collected vectors point into the outputs of the
 * context, and the layouts point into the collected vectors, so both must outlive the drawing.
 */
#include "figures/vector_output.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ranges>

#include "figures/axes.h"
#include "figures/bars.h"
#include "figures/count_texts.h"
#include "figures/labels.h"
#include "figures/lines.h"
#include "figures/svg.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kMostEntries = 400;
// A shorter rising list, such as 1, 2, 3, does not serve as an axis and is shown entry by entry
// instead.
constexpr std::size_t kLeastAxisEntries = 4;
// Includes the reference list itself in the entry layout, which leaves room for two companions.
constexpr std::size_t kMostSeries = 3;
constexpr std::size_t kMostMarkers = 200;
// Compared with the length of the whole series: 40 points all get stems, 41 get none.
constexpr std::size_t kMostStemmedPoints = 40;
// From 41 entries on, the entry layout turns from bars to a line chart.
constexpr std::size_t kMostBarEntries = 40;
constexpr std::size_t kCaptionValues = 8;
constexpr std::size_t kEntryLabelLength = 10;
// Used both as the shared run of characters that relates two names and as the size below which
// names are too short to compare.
constexpr std::size_t kRelatedNameLength = 3;

// Works for negative numbers too, since trunc cuts towards zero: -2.5 leaves -0.5. An infinite
// value would give NaN and count as not whole.
bool is_whole(double v) { return v - std::trunc(v) == 0; }
bool all_whole(const std::vector<double>& values) { return std::ranges::all_of(values, is_whole); }

bool strictly_increasing(const std::vector<double>& values) {
  // Looks for a neighbouring pair that fails to rise, so 1, 2, 2 is rejected for its repeat.
  // Writing !(b > a) instead of b <= a makes a NaN fail as well.
  return std::ranges::adjacent_find(values, [](double a, double b) { return !(b > a); }) == values.end();
}

// The list outputs of 2 to 400 finite numbers, in output order; a list with
// any other element is passed over whole.
std::vector<NumericVector> numeric_vectors(std::span<const OutputEntry> outputs) {
  std::vector<NumericVector> vectors;
  for (const OutputEntry& output : outputs) {
    if (!output.value.is_array()) continue;
    const JsonArray& items = output.value.items();
    // The size is checked before conversion, so a very long list is passed over without reading
    // its elements.
    if (items.size() < 2 || items.size() > kMostEntries) continue;
    std::optional<std::vector<double>> values = json_finite_numbers(items);
    // Stores the address of the caller's output, not a copy; the outputs must stay in place while
    // the vectors are used.
    if (values) vectors.push_back({&output, std::move(*values)});
  }
  return vectors;
}

std::vector<std::string> output_names(const std::vector<const NumericVector*>& series) {
  std::vector<std::string> names;
  for (const NumericVector* v : series) names.push_back(v->output->name);
  return names;
}

std::string output_label(std::span<const OutputEntry> outputs, const NumericVector& vector) {
  return series_axis_label(outputs, SeriesSelector{vector.output->name, std::nullopt});
}

// The against layout: an axis that counts up (lags, steps, times) and up to
// three fractional lists of its length drawn over it.
struct AgainstLayout {
  // Points into the collected vectors, as the series do, so that container must not change or go
  // away while the layout is in use.
  const NumericVector* axis = nullptr;
  std::vector<const NumericVector*> series;
};

bool drawn_against(const NumericVector& axis, const NumericVector& candidate) {
  // The name test keeps the axis from being drawn against itself. One fractional value is enough:
  // 1, 0.5, 0, 0 qualifies, while a list of whole numbers does not.
  return candidate.output->name != axis.output->name && candidate.values.size() == axis.values.size() &&
         !all_whole(candidate.values);
}

// The first list in output order that can be an axis and has something to draw wins. With 0, 1, 2,
// 3 followed by 1, 0.5, 0.25, 0.125 the first is the axis and the second its only series. The axis
// itself may hold fractions.
std::optional<AgainstLayout> against_layout(const std::vector<NumericVector>& vectors) {
  for (const NumericVector& axis : vectors) {
    if (axis.values.size() < kLeastAxisEntries || !strictly_increasing(axis.values)) continue;
    AgainstLayout layout{&axis, {}};
    for (const NumericVector& candidate : vectors) {
      if (layout.series.size() == kMostSeries) break;
      if (drawn_against(axis, candidate)) layout.series.push_back(&candidate);
    }
    // An axis without any partner is dropped and the search goes on with the next list.
    if (!layout.series.empty()) return layout;
  }
  return std::nullopt;
}

// Every element is filled, although the type allows gaps for the path drawing; the callers
// dereference the points on that ground.
std::vector<std::optional<ChartPoint>> points_against(const NumericVector& axis, const NumericVector& series) {
  std::vector<std::optional<ChartPoint>> points;
  const std::size_t n = std::min(axis.values.size(), series.values.size());
  for (std::size_t i = 0; i < n; ++i) points.push_back(ChartPoint{axis.values[i], series.values[i]});
  return points;
}

// Stems from the zero line to each point of a short series, and markers on
// the first 200 points.
void draw_points(std::string& body, const std::vector<std::optional<ChartPoint>>& points, std::size_t k,
                 const AxisScale& x, const AxisScale& y) {
  // The stems start here, so 0 must lie inside the y range; against_figure adds a 0 to the values
  // for this.
  const std::string zero_y = svg_fixed(y.position(0), 1);
  const bool stems = points.size() <= kMostStemmedPoints;
  // Beyond the marker limit the curve alone shows the points.
  for (std::size_t i = 0; i < points.size() && i < kMostMarkers; ++i) {
    const double px = x.position(points[i]->x);
    const double py = y.position(points[i]->y);
    // A range too wide for doubles places no point, as in the path.
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    const std::string px_text = svg_fixed(px, 1);
    const std::string py_text = svg_fixed(py, 1);
    if (stems) {
      // Drawn before the circle, because later SVG elements are painted over earlier ones.
      append_filled(body, "<line class=\"nuvop-g\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>",
                    {px_text, zero_y, px_text, py_text});
    }
    append_filled(body, "<circle class=\"{}\" cx=\"{}\" cy=\"{}\" r=\"3.5\"/>", {dot_class(k), px_text, py_text});
  }
}

// Draws the axes first, then for each series its curve and its points. The index k selects the
// matching classes for curve, markers and legend entry, so points and layout.series must stay in
// the same order.
FigureSpec against_figure(const PlanContext& context, const AgainstLayout& layout) {
  const NumericVector& axis = *layout.axis;
  std::vector<std::vector<std::optional<ChartPoint>>> points;
  std::vector<double> y_values{0};  // zero is always inside the y range
  for (const NumericVector* series : layout.series) {
    points.push_back(points_against(axis, *series));
    for (const auto& point : points.back()) y_values.push_back(point->y);
  }

  // The entries of the axis are separate values: the x range gets the margin
  // of a discrete line chart. The y range is the value axis of a bar chart,
  // which the zero among the values keeps linear.
  LineChart x_range;
  x_range.x_lo = std::ranges::min(axis.values);
  x_range.x_hi = std::ranges::max(axis.values);
  x_range.discrete = true;
  const AxisScale x = line_chart_x_scale(x_range);
  const AxisScale y = bar_value_scale(y_values);

  // One series gives the axis its own label; several share the neutral word, and the legend tells
  // them apart.
  const std::string y_label =
      layout.series.size() == 1 ? output_label(context.outputs, *layout.series.front()) : std::string("Value");
  const std::string x_label = output_label(context.outputs, axis);

  std::string body;
  // Returns the position that draw_legend needs later, so the axes must be drawn before the
  // legend.
  const double legend_from = draw_axes(body, x, y, x_label, y_label, context.headline);
  std::vector<LegendEntry> legend;
  for (std::size_t k = 0; k < points.size(); ++k) {
    append_filled(body, "<path class=\"{}\" d=\"{}\"/>", {curve_class(k), path_data(points[k], x, y)});
    draw_points(body, points[k], k, x, y);
    legend.push_back({layout.series[k]->output->name, bar_class(k)});
  }
  // A single series is already named on the axis and needs no legend.
  if (legend.size() > 1) draw_legend(body, legend, legend_from);

  FigureSpec spec;
  // The trailing parentheses come off both labels for the title only; the axes keep the full
  // labels.
  spec.title = strip_trailing_parenthetical(y_label) + " against " +
               lowercase_leading_word(strip_trailing_parenthetical(x_label));
  spec.body = std::move(body);
  spec.caption = "The computed " + join_texts(output_names(layout.series), " and ") + " plotted against " +
                 axis.output->name + " (" + count_text(axis.values.size()) +
                 " points, from your inputs).";
  return spec;
}

// The labels of the entries: the first list of n texts among the outputs,
// else the entry numbers from 1.
std::vector<std::string> entry_labels(std::span<const OutputEntry> outputs, std::size_t n) {
  for (const OutputEntry& output : outputs) {
    // The length must match exactly, so that label i belongs to entry i. A list with even one
    // element that is not a text is skipped.
    if (!output.value.is_array() || output.value.items().size() != n) continue;
    const JsonArray& items = output.value.items();
    if (!std::ranges::all_of(items, &Json::is_string)) continue;
    std::vector<std::string> labels;
    for (const Json& item : items) labels.push_back(truncate_text(item.as_string(), kEntryLabelLength));
    return labels;
  }
  return numbered_labels(n);
}

// Takes at least one series, all of one length, which companion_series ensures. value_digits
// matters only for the bars; the line chart does not use it.
std::string entries_body(const PlanContext& context, const std::vector<const NumericVector*>& series,
                         const std::string& y_label, int value_digits) {
  const std::size_t n = series.front()->values.size();
  if (n <= kMostBarEntries) {
    std::vector<BarSeries> bars;
    for (const NumericVector* v : series) bars.push_back({v->output->name, {v->values.begin(), v->values.end()}});
    return draw_bar_chart(entry_labels(context.outputs, n), bars, {}, "Entry", y_label, context.headline,
                          value_digits);
  }
  LineChart chart;
  for (const NumericVector* v : series) {
    ChartSeries line{v->output->name, {}};
    // Entries are numbered from 1, as in the x range set below: index 0 is drawn at x = 1 and the
    // last of n entries at x = n.
    for (std::size_t i = 0; i < v->values.size(); ++i)
      line.points.push_back(ChartPoint{static_cast<double>(i + 1), v->values[i]});
    chart.series.push_back(std::move(line));
  }
  chart.x_lo = 1;
  chart.x_hi = static_cast<double>(n);
  chart.x_title = "Entry";
  chart.y_title = y_label;
  chart.note = context.headline;
  chart.discrete = true;
  chart.whole_number_x = true;
  return draw_line_chart(chart);
}

// The first list entry by entry, with up to two related lists beside it.
FigureSpec entries_figure(const PlanContext& context, const std::vector<NumericVector>& vectors) {
  // Needs at least one vector, which vector_figure checks before calling.
  const NumericVector& reference = vectors.front();
  std::vector<const NumericVector*> series;
  for (const NumericVector& candidate : vectors) {
    // The reference passes the test against itself and comes first in vectors, so it is always the
    // first series. The caption depends on this when it lists the reference's values.
    if (series.size() < kMostSeries && companion_series(reference, candidate)) series.push_back(&candidate);
  }
  const bool several = series.size() > 1;
  // Companions share the reference's unit, so a title built from that unit holds for all of them;
  // a single list gets its own label.
  const std::string y_label =
      several ? value_axis_title(reference.output->unit) : output_label(context.outputs, reference);
  const std::vector<std::string> names = output_names(series);

  const std::size_t n = reference.values.size();
  // The caption's entries read as the same entries do over the bars (which
  // tell apart the values of every series drawn) and in the note.
  const std::span<const double> first = std::span(reference.values).first(std::min(n, kCaptionValues));
  const int own = list_output_digits(context.outputs, *reference.output, context.numbers)
                      .value_or(listed_digits(first, kFigureDigits));
  std::vector<double> drawn;
  for (const NumericVector* v : series) drawn.insert(drawn.end(), v->values.begin(), v->values.end());
  // While all drawn values are few enough, the precision is worked out over every series together,
  // starting from the reference's own; beyond that limit the reference's own precision stands.
  const int digits = drawn.size() <= kMostValueTexts ? listed_digits(drawn, own) : own;
  std::vector<std::string> shown;
  for (const double v : first) shown.push_back(number_text(v, digits));

  FigureSpec spec;
  spec.title =
      several ? "The computed " + join_texts(names, ", ") : computed_title(strip_trailing_parenthetical(y_label));
  spec.body = entries_body(context, series, y_label, digits);
  // Only the first eight entries are written out: a list of 12 shows eight values and then the
  // dots, a list of 8 has no dots.
  spec.caption = "Every entry of " + join_texts(names, ", ") + " as computed for your inputs (" +
                 count_text(n) + " entries" +
                 (several ? ", " + reference.output->name + " first" : std::string()) + ": " + join_texts(shown, ", ") +
                 (n > kCaptionValues ? ", ..." : "") + ").";
  return spec;
}

// Names are related when they are equal, both very short, or share at least three characters at
// the start or the end. "x" and "y" are related, as are "lower_bound" and "upper_bound"; "ab" and
// "abc" are not, since only one is short and they share just two characters.
bool related_names(std::string_view a, std::string_view b) {
  if (a == b || (a.size() < kRelatedNameLength && b.size() < kRelatedNameLength)) return true;
  // Compares decoded characters, so that one character of several bytes is not counted as several
  // shared ones.
  const std::vector<char32_t> ca = collect_chars(a);
  const std::vector<char32_t> cb = collect_chars(b);
  // The distance to the first difference is the length of the common start. The ranges form of
  // mismatch stops at the end of the shorter name, so the lengths may differ.
  const auto prefix = std::ranges::mismatch(ca, cb).in1 - ca.begin();
  const auto suffix = std::ranges::mismatch(ca | std::views::reverse, cb | std::views::reverse).in1 - ca.rbegin();
  return std::max(prefix, suffix) >= static_cast<std::ptrdiff_t>(kRelatedNameLength);
}

}  // namespace

// The against layout is tried first and the entry layout takes whatever remains, so one usable
// list is enough for a figure. The vectors live here until the figure is complete, as the layout
// points into them.
std::optional<FigureSpec> vector_figure(const PlanContext& context) {
  const std::vector<NumericVector> vectors = numeric_vectors(context.outputs);
  if (vectors.empty()) return std::nullopt;
  if (const std::optional<AgainstLayout> layout = against_layout(vectors)) return against_figure(context, *layout);
  return entries_figure(context, vectors);
}

// Decides whether two lists can share one value axis: same length, same unit, both whole or both
// not, and related names. Whole counts are thus kept apart from fractional lists such as rates,
// even when length and unit agree. A list is always its own companion.
bool companion_series(const NumericVector& reference, const NumericVector& candidate) {
  return candidate.values.size() == reference.values.size() && candidate.output->unit == reference.output->unit &&
         all_whole(candidate.values) == all_whole(reference.values) &&
         related_names(reference.output->name, candidate.output->name);
}

std::string value_axis_title(std::string_view unit) {
  // The unit "1" marks a plain number and is left out like an empty one; "m/s" gives "Value
  // (m/s)".
  if (unit.empty() || unit == "1") return "Value";
  return "Value (" + std::string(unit) + ")";
}

// Avoids a doubled article: "the roots" becomes "The roots, as computed", while "roots" becomes
// "The computed roots". The blank is part of the test, so a label such as "theta" is not taken for
// one that begins with an article.
std::string computed_title(std::string_view label) {
  const std::string t(label);
  // Only the first four bytes decide, and no character beyond ASCII
  // lower-cases to t, h, e or a blank, so an ASCII comparison is exact.
  const bool starts_with_the = t.size() > 3 && ascii_lower(std::string_view(t).substr(0, 4)) == "the ";
  if (starts_with_the) return capitalize_first(t) + ", as computed";
  return "The computed " + lowercase_leading_word(t);
}

}  // namespace nuvo
