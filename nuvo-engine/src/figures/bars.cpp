#include "figures/bars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "figures/axes.h"
#include "figures/bar_values.h"
#include "figures/labels.h"
#include "figures/svg.h"
#include "figures/text_width.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr double kLogRatio = 1e4;
constexpr double kGroupWidth = 0.78;  // of the slot
constexpr double kMostBarWidth = 60;
constexpr double kMostLabels = 14;
// The bars make room for their value texts in a few rounds, giving them at
// most a third of the plot's height over and under the bars and an eighth
// of its width at either side.
constexpr int kRoomRounds = 3;
constexpr double kMostTextRoom = kPlotHeight / 3;
constexpr double kMostInset = kPlotWidth / 8;
constexpr double kRoomSlack = 4;
// Category labels are tick labels (14 units, monospace) kept this far apart.
constexpr double kLabelSize = 14;
constexpr double kLabelGap = 6;
constexpr std::size_t kLeastLabelLength = 6;

std::vector<double> present_values(const std::vector<BarSeries>& series) {
  std::vector<double> values;
  for (const BarSeries& s : series) {
    for (const auto& v : s.values) {
      if (v) values.push_back(*v);
    }
  }
  return values;
}

// The smallest and the largest value, NaN passed over.
std::pair<double, double> value_range(const std::vector<double>& values) {
  double g = std::numeric_limits<double>::quiet_NaN();
  double h = g;
  for (const double v : values) {
    g = std::fmin(g, v);
    h = std::fmax(h, v);
  }
  return {g, h};
}

struct BarLayout {
  AxisScale scale;
  std::size_t series_count = 0;
  double left = kPlotLeft;  // where the first slot begins
  double slot = 0;
  double bar_width = 0;
  double baseline = 0;
  bool value_texts = false;
  int value_digits = kFigureDigits;
};

std::string_view bar_fill(const BarLayout& layout, const std::vector<std::size_t>& marked, std::size_t k,
                          std::size_t entry) {
  if (layout.series_count != 1 || marked.empty()) return bar_class(k);
  return std::ranges::find(marked, entry) != marked.end() ? "nuvop-b" : "nuvop-b4";
}

double slot_centre(const BarLayout& layout, std::size_t entry) {
  return layout.left + (static_cast<double>(entry) + 0.5) * layout.slot;
}

// One bar as it is drawn.
struct Bar {
  std::size_t entry = 0;
  std::string_view fill;
  double x = 0;
  double top = 0;
  double height = 0;
  double value = 0;
  std::string value_text;
};

// The bars in drawing order: entry by entry, series by series. Missing and
// absent values, values a log axis cannot hold and values the axis cannot
// place draw no bar.
std::vector<Bar> bars_of(const std::vector<BarSeries>& series, const std::vector<std::size_t>& marked,
                         const BarLayout& layout, std::size_t label_count) {
  const double b = layout.bar_width;
  std::vector<Bar> bars;
  for (std::size_t l = 0; l < label_count; ++l) {
    for (std::size_t k = 0; k < series.size(); ++k) {
      const auto& entries = series[k].values;
      if (l >= entries.size() || !entries[l]) continue;
      const double value = *entries[l];
      if (layout.scale.log && value <= 0) continue;
      const double y = layout.scale.position(value);
      if (!std::isfinite(y)) continue;
      const double x =
          slot_centre(layout, l) - static_cast<double>(layout.series_count) * b / 2 + static_cast<double>(k) * b;
      bars.push_back(Bar{l, bar_fill(layout, marked, k, l), x, std::min(y, layout.baseline),
                         std::max(std::fabs(y - layout.baseline), 0.5), value, {}});
    }
  }
  // The value texts, when the bars carry them, tell their different values apart.
  if (!layout.value_texts) return bars;
  std::vector<double> values;
  for (const Bar& bar : bars) values.push_back(bar.value);
  std::vector<std::string> texts = listed_texts(values, layout.value_digits);
  for (std::size_t i = 0; i < bars.size(); ++i) bars[i].value_text = std::move(texts[i]);
  return bars;
}

// The ends of an axis that holds lower..upper and leaves `above` units of
// the plot's height over upper and `below` units under lower.
std::pair<double, double> ends_with_room(double lower, double upper, double above, double below) {
  const double unit = (upper - lower) / (kPlotHeight - above - below);
  return {lower - below * unit, upper + above * unit};
}

// Neighbouring bars keep a gap of one unit.
double drawn_width(const BarLayout& layout) { return std::max(layout.bar_width - 1, 1.0); }

// The room over the highest bar that keeps its value text above it, when
// the text is wider than the bar: inside the bar it would stick out of its
// sides, against the frame and the tick labels.
double highest_text_room(const std::vector<double>& values, const BarLayout& layout) {
  const auto highest = std::ranges::max_element(values);
  const std::string text =
      listed_texts(values, layout.value_digits)[static_cast<std::size_t>(highest - values.begin())];
  if (text_width(text, FigureFont::SansBold, kBarValueSize) <= drawn_width(layout)) return 0;
  return kHighestBaseline + kAboveBar - kPlotTop;
}

BarValueLayout place_values(const std::vector<Bar>& bars, const BarLayout& layout) {
  std::vector<BarValue> values;
  for (const Bar& bar : bars) {
    // Under a bar that hangs below zero.
    const bool hangs = bar.value < 0 && !layout.scale.log;
    values.push_back(BarValue{bar.x + layout.bar_width / 2, bar.top, bar.height, hangs,
                              bar.value_text, bar.x, bar.x + drawn_width(layout)});
  }
  return place_bar_values(values);
}

// The bars and their value texts as they are drawn.
struct LaidOutBars {
  BarLayout layout;
  std::vector<Bar> bars;
  BarValueLayout values;
};

// Value texts that need more room than the plot leaves them get it: the
// value axis leaves more over the highest bar and under the deepest, and
// the row of bars is set in from the plot's sides.
LaidOutBars lay_out(const std::vector<BarSeries>& series, const std::vector<std::size_t>& marked,
                    std::size_t label_count, const std::vector<double>& values, int value_digits) {
  LaidOutBars laid;
  BarLayout& layout = laid.layout;
  layout.value_digits = value_digits;
  const auto count = static_cast<double>(label_count);
  layout.series_count = series.size();
  layout.value_texts = layout.series_count * label_count <= kMostValueTexts;
  double top_room = 0;
  double bottom_room = 0;
  double inset_left = 0;
  double inset_right = 0;
  for (int round = 0;; ++round) {
    layout.left = kPlotLeft + inset_left;
    layout.slot = (kPlotWidth - inset_left - inset_right) / count;
    layout.bar_width = std::min(kGroupWidth * layout.slot / static_cast<double>(layout.series_count), kMostBarWidth);
    if (round == 0 && layout.value_texts) top_room = highest_text_room(values, layout);
    layout.scale = bar_value_scale(values, top_room, bottom_room);
    layout.baseline = layout.scale.log ? kPlotBottom : layout.scale.position(0);
    laid.bars = bars_of(series, marked, layout, label_count);
    if (!layout.value_texts) return laid;
    laid.values = place_values(laid.bars, layout);
    const LackingRoom& lacking = laid.values.lacking;
    if (!lacking.any() || round == kRoomRounds) return laid;
    // Room given to texts over or under the bars squeezes the bars, and
    // with them the texts' steps: a little more than is lacking is given.
    const auto give = [](double& room, double now, double lack, double most) {
      if (lack > 0) room = std::min(now + lack + kRoomSlack, most);
    };
    const auto [lowest, highest] = value_range(values);
    give(top_room, layout.scale.position(highest) - kPlotTop, lacking.above, kMostTextRoom);
    give(bottom_room, kPlotBottom - layout.scale.position(lowest), lacking.below, kMostTextRoom);
    give(inset_left, inset_left, lacking.left, kMostInset);
    give(inset_right, inset_right, lacking.right, kMostInset);
  }
}

struct CategoryLabels {
  std::size_t step = 1;
  std::size_t length = 12;
};

// Every step-th category is labelled, cut to a length that its share of the
// plot holds: at most 12 characters (6 for nine labels or more), at least 6
// unless each drawn label is whole, and no two cut labels alike (mean_before
// and mean_after must not both read "mean_...") when some step keeps two
// labels apart; a step that leaves less room writes fewer labels.
CategoryLabels category_labels(const std::vector<std::string>& labels, double slot) {
  const auto count = static_cast<double>(labels.size());
  CategoryLabels chosen{static_cast<std::size_t>(std::max(std::ceil(count / kMostLabels), 1.0)),
                        labels.size() < 9 ? 12u : 6u};
  const std::size_t most = chosen.length;
  std::optional<CategoryLabels> long_enough;  // the first step whose cut labels are long enough
  for (;; ++chosen.step) {
    const double room = static_cast<double>(chosen.step) * slot - kLabelGap;
    chosen.length = std::min(most, mono_characters_within(std::max(room, 0.0), kLabelSize));
    bool whole = true;
    std::vector<std::string> cut;
    for (std::size_t l = 0; l < labels.size(); l += chosen.step) {
      whole = whole && count_chars(labels[l]) <= chosen.length;
      if (chosen.length >= 4) cut.push_back(truncate_text(labels[l], chosen.length));
    }
    bool cut_alike = false;
    for (std::size_t i = 0; i < cut.size(); ++i) {
      cut_alike = cut_alike || (cut[i].ends_with("...") && std::ranges::count(cut, cut[i]) > 1);
    }
    if (whole || (chosen.length >= kLeastLabelLength && !cut_alike)) return chosen;
    if (chosen.length >= kLeastLabelLength && !long_enough) long_enough = chosen;
    // Past one label per half of the plot, no step tells them apart.
    if (2 * chosen.step >= labels.size()) return long_enough.value_or(chosen);
  }
}

void draw_bar(std::string& body, const Bar& bar, const BarLayout& layout) {
  append_filled(body, "<rect class=\"{}\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>",
                {bar.fill, svg_fixed(bar.x, 1), svg_fixed(bar.top, 1), svg_fixed(drawn_width(layout), 1),
                 svg_fixed(bar.height, 1)});
}

void draw_value(std::string& body, const Bar& bar, const PlacedBarValue& placed, double size) {
  if (!placed.shown) return;
  // Texts at full size take their size from the style sheet.
  const std::string size_attribute =
      size == kBarValueSize ? std::string() : " style=\"font-size:" + svg_fixed(size, 0) + "px\"";
  append_filled(body, "<text class=\"nuvop-bt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\"{}>{}</text>",
                {svg_fixed(placed.x, 1), svg_fixed(placed.baseline, 1), size_attribute,
                 xml_escape(bar.value_text)});
}

}  // namespace

AxisScale bar_value_scale(const std::vector<double>& values, double top_room, double bottom_room) {
  const auto [g, h] = value_range(values);
  if (g > 0 && h / g > kLogRatio) {
    // Bars rise from the bottom of a log axis: only the top needs room.
    const double lo = g / 1.3;
    const double room_top = std::exp(ends_with_room(std::log(lo), std::log(h), top_room, 0).second);
    const double hi = top_room > 0 ? std::max(1.3 * h, room_top) : 1.3 * h;
    return AxisScale{lo, hi, kPlotBottom, kPlotTop, true};
  }
  // Zero is always inside a linear value axis.
  double u = std::fmin(g, 0);
  double t = std::fmax(h, 0);
  widen_degenerate(u, t);
  add_margin(u, t, 0.06);
  const bool room_above = h > 0 && top_room > 0;
  const bool room_below = g < 0 && bottom_room > 0;
  if (room_above || room_below) {
    const auto [lo, hi] = ends_with_room(room_below ? g : u, room_above ? h : t, room_above ? top_room : 0,
                                         room_below ? bottom_room : 0);
    u = std::min(u, lo);
    t = std::max(t, hi);
  }
  return AxisScale{u, t, kPlotBottom, kPlotTop, false};
}

std::string draw_bar_chart(const std::vector<std::string>& labels, const std::vector<BarSeries>& series,
                           const std::vector<std::size_t>& marked, std::string_view x_title,
                           std::string_view y_title, std::string_view note, int value_digits) {
  const std::vector<double> values = present_values(series);
  if (labels.empty() || values.empty()) return {};

  const std::size_t label_count = labels.size();
  const auto [layout, bars, placed] = lay_out(series, marked, label_count, values, value_digits);
  std::string body;
  const double legend_from = draw_axes(body, std::nullopt, layout.scale, x_title, y_title, note);
  const auto [label_step, label_length] = category_labels(labels, layout.slot);
  std::size_t next = 0;
  for (std::size_t l = 0; l < label_count; ++l) {
    for (; next < bars.size() && bars[next].entry == l; ++next) {
      draw_bar(body, bars[next], layout);
      if (layout.value_texts) draw_value(body, bars[next], placed.placed[next], placed.size);
    }
    if (l % label_step == 0) {
      append_filled(body, "<text class=\"nuvop-t\" x=\"{}\" y=\"298\" text-anchor=\"middle\">{}</text>",
                    {svg_fixed(slot_centre(layout, l), 1), xml_escape(truncate_text(labels[l], label_length))});
    }
  }
  if (series.size() > 1) {
    std::vector<LegendEntry> legend;
    for (std::size_t k = 0; k < series.size(); ++k) legend.push_back(LegendEntry{series[k].name, bar_class(k)});
    draw_legend(body, legend, legend_from);
  }
  return body;
}

}  // namespace nuvo
