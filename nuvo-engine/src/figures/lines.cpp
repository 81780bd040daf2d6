#include "figures/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "figures/axes.h"
#include "figures/labels.h"
#include "figures/marker_text.h"
#include "figures/svg.h"
#include "figures/text_width.h"
#include "text.h"

namespace nuvo {
namespace {

// 0.6 of the plot height: a larger jump between values of opposite sign
// goes through a pole and is not joined.
constexpr double kPoleJump = 140.4;
constexpr std::size_t kDotsWhenFew = 12;
constexpr std::size_t kMostDots = 64;
constexpr std::size_t kCategoryLegendLines = 4;
constexpr std::size_t kCategoryLabelLength = 40;
constexpr double kMarkerTextSize = 15;
constexpr double kLegendTextSize = 13;
// The category list: its lines this far apart, the swatch and a gap before
// each label, the letters under the baseline, this far inside the plot's
// frame, its last line at this baseline in a lower corner.
constexpr double kCategoryLineStep = 16;
constexpr double kCategorySwatchRoom = 16;
constexpr double kCategoryDescent = 4;
constexpr double kCategoryInset = 8;
constexpr double kCategoryLastBaseline = 270;
// y values spanning more than this ratio get a log axis.
constexpr double kLogRatio = 1000;

}  // namespace

AxisScale line_chart_x_scale(const LineChart& chart) {
  double lo = chart.x_lo;
  double hi = chart.x_hi;
  const bool log = chart.log_x && lo < hi && lo > 0;
  if (log) {
    if (chart.discrete) {
      lo /= 1.3;
      hi *= 1.3;
    }
  } else {
    const bool single_value = lo == hi;
    widen_degenerate(lo, hi);
    if (single_value || chart.discrete) add_margin(lo, hi, 0.06);
  }
  return AxisScale{lo, hi, kPlotLeft, kPlotRight, log, chart.whole_number_x};
}

namespace {

std::vector<double> y_values(const LineChart& chart) {
  std::vector<double> values;
  for (const auto& series : chart.series) {
    for (const auto& point : series.points) {
      if (point) values.push_back(point->y);
    }
  }
  if (chart.marker) values.push_back(chart.marker->y);
  return values;
}

// Cuts the range to the middle of the values when a few far values would
// squeeze all others into a thin band.
void cut_outliers(std::vector<double> values, const std::optional<ChartPoint>& marker, double& ymin,
                  double& ymax) {
  const std::size_t n = values.size();
  if (n < 10) return;
  // NaN sorts last so that the order stays strict.
  std::ranges::sort(values, [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
  const double q10 = values[n / 10];
  const double q90 = values[9 * n / 10];
  const double d = q90 - q10;
  if (!(q10 < q90 && ymax - ymin > 8 * d)) return;
  ymin = std::max(ymin, q10 - d);
  ymax = std::min(ymax, q90 + d);
  if (marker) {
    ymin = std::min(ymin, marker->y);
    ymax = std::max(ymax, marker->y);
  }
}

}  // namespace

std::optional<AxisScale> line_chart_y_scale(const LineChart& chart) {
  const std::vector<double> values = y_values(chart);
  if (values.empty()) return std::nullopt;
  double ymin = std::numeric_limits<double>::quiet_NaN();
  double ymax = ymin;
  for (const double v : values) {
    ymin = std::fmin(ymin, v);
    ymax = std::fmax(ymax, v);
  }
  if (ymin > 0 && ymax / ymin > kLogRatio) return AxisScale{ymin / 1.3, ymax * 1.3, kPlotBottom, kPlotTop, true};
  cut_outliers(values, chart.marker, ymin, ymax);
  widen_degenerate(ymin, ymax);
  add_margin(ymin, ymax, 0.06);
  return AxisScale{ymin, ymax, kPlotBottom, kPlotTop, false};
}

namespace {

struct ShadeRun {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t category = 0;
};

// Maximal runs of consecutive samples with the same label, and the
// categories in the order of their first runs.
std::vector<ShadeRun> shade_runs(const std::vector<ShadeSample>& shading, std::vector<std::string>& categories) {
  std::vector<ShadeRun> runs;
  for (std::size_t i = 0; i < shading.size(); ++i) {
    const auto& label = shading[i].label;
    if (!label) continue;
    if (!runs.empty() && runs.back().last + 1 == i && categories[runs.back().category] == *label) {
      runs.back().last = i;
      continue;
    }
    auto known = std::ranges::find(categories, *label);
    const auto category = static_cast<std::size_t>(known - categories.begin());
    if (known == categories.end()) categories.push_back(*label);
    runs.push_back(ShadeRun{i, i, category});
  }
  return runs;
}

// Where the category list of m lines, its longest label this wide, stands:
// in the corner of the plot no curve crosses, the lower left first, then
// the upper left, the lower right and the upper right; else in the corner
// the fewest curve pieces cross. Its box spans the swatches and the labels.
TextBox category_list_box(std::size_t m, double label_width, const std::vector<Polyline>& curves) {
  const double height = kCategoryLineStep * static_cast<double>(m - 1) + kLegendTextSize + kCategoryDescent;
  const double width = kCategorySwatchRoom + label_width;
  const double left = kPlotLeft + kCategoryInset;
  // Whole units, as the left corners stand.
  const double right = std::floor(kPlotRight - kCategoryInset - width);
  const double lower = kCategoryLastBaseline + kCategoryDescent;
  const double upper = kPlotTop + kCategoryInset + height;
  const TextBox corners[] = {{left, left + width, lower - height, lower},
                             {left, left + width, upper - height, upper},
                             {right, right + width, lower - height, lower},
                             {right, right + width, upper - height, upper}};
  return *std::ranges::min_element(corners, {}, [&](const TextBox& box) { return pieces_through(box, curves); });
}

// Draws the bands and their category list clear of the curves; returns
// where the list stands.
std::optional<TextBox> draw_shading(std::string& body, const std::vector<ShadeSample>& shading, const AxisScale& x,
                                    const std::vector<Polyline>& curves) {
  std::vector<std::string> categories;
  for (const ShadeRun& run : shade_runs(shading, categories)) {
    const double first_x = shading[run.first].x;
    const double last_x = shading[run.last].x;
    const double left_x = run.first > 0 ? (shading[run.first - 1].x + first_x) / 2 : first_x;
    const double right_x = run.last + 1 < shading.size() ? (last_x + shading[run.last + 1].x) / 2 : last_x;
    double left = x.position(left_x);
    double right = x.position(right_x);
    if (left <= kPlotLeft) left = kPlotLeft;
    if (right >= kPlotRight) right = kPlotRight;
    if (!(left < right)) continue;
    append_filled(body, "<rect class=\"{}\" x=\"{}\" y=\"44\" width=\"{}\" height=\"234\"/>",
                  {shade_class(run.category), svg_fixed(left, 1), svg_fixed(right - left, 1)});
  }
  const std::size_t m = std::min(categories.size(), kCategoryLegendLines);
  if (m == 0) return std::nullopt;
  std::vector<std::string> labels;
  double label_width = 0;
  for (std::size_t k = 0; k < m; ++k) {
    labels.push_back(truncate_text(categories[k], kCategoryLabelLength));
    label_width = std::max(label_width, text_width(labels.back(), FigureFont::Sans, kLegendTextSize));
  }
  const TextBox list = category_list_box(m, label_width, curves);
  for (std::size_t k = 0; k < m; ++k) {
    const double baseline = list.top + kLegendTextSize + kCategoryLineStep * static_cast<double>(k);
    // The swatch is translucent like its region; on the page colour it shows
    // the region's own colour whatever region it lies over.
    append_filled(body,
                  "<rect fill=\"#ffffff\" stroke=\"#8a8794\" x=\"{}\" y=\"{}\" width=\"12\" height=\"10\"/>"
                  "<rect class=\"{}\" x=\"{}\" y=\"{}\" width=\"12\" height=\"10\"/>"
                  "<text class=\"nuvop-lt\" x=\"{}\" y=\"{}\">{}</text>",
                  {svg_shortest(list.left), svg_fixed(baseline - 9, 1), shade_class(k), svg_shortest(list.left),
                   svg_fixed(baseline - 9, 1), svg_shortest(list.left + kCategorySwatchRoom), svg_fixed(baseline, 1),
                   xml_escape(labels[k])});
  }
  return list;
}

void draw_dots(std::string& body, const ChartSeries& series, std::size_t k, const AxisScale& x,
               const AxisScale& y) {
  std::size_t taken = 0;
  for (const auto& point : series.points) {
    if (!point) continue;
    if (taken++ == kMostDots) break;
    const double px = x.position(point->x);
    const double py = y.position(point->y);
    // A value that cannot be placed gets no dot.
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    append_filled(body, "<circle class=\"{}\" cx=\"{}\" cy=\"{}\" r=\"3\"/>",
                  {dot_class(k), svg_fixed(px, 1), svg_fixed(py, 1)});
  }
}

std::size_t present_points(const ChartSeries& series) {
  return static_cast<std::size_t>(std::ranges::count_if(series.points, [](const auto& p) { return p.has_value(); }));
}

// The marker's text as it is written: its lines and their place.
struct MarkerLines {
  std::vector<std::string> lines;
  MarkerTextPlace place;
  double width = 0;
};

MarkerLines marker_lines(std::vector<std::string> lines, PixelPoint marker, const std::vector<Polyline>& curves,
                         const std::optional<TextBox>& category_list) {
  MarkerLines text{std::move(lines), {}, 0};
  for (std::string& line : text.lines) {
    line = truncate_text(line, kMarkerTextLength);
    text.width = std::max(text.width, text_width(line, FigureFont::Mono, kMarkerTextSize));
  }
  text.place = marker_text_place(marker, text.width, text.lines.size(), curves, category_list);
  return text;
}

// The marker's text is never shortened: on one line where that line meets
// no curve and is not too long, else on two (the value, then where it was
// found) where those meet none, else as the fewer curve pieces cross it.
MarkerLines placed_marker_text(const LineChart& chart, PixelPoint marker, const std::vector<Polyline>& curves,
                               const std::optional<TextBox>& category_list) {
  if (chart.marker_where.empty()) return marker_lines({chart.marker_text}, marker, curves, category_list);
  const std::string whole = chart.marker_text + " " + chart.marker_where;
  std::optional<MarkerLines> one;
  if (count_chars(whole) <= kMarkerTextLength) {
    one = marker_lines({whole}, marker, curves, category_list);
    if (one->place.crossings == 0) return *one;
  }
  MarkerLines two = marker_lines({chart.marker_text, chart.marker_where}, marker, curves, category_list);
  if (one && one->place.crossings <= two.place.crossings) return *one;
  return two;
}

void draw_marker(std::string& body, const LineChart& chart, const AxisScale& x, const AxisScale& y,
                 const std::vector<Polyline>& curves, const std::optional<TextBox>& category_list) {
  const double px = x.position(chart.marker->x);
  const double py = y.position(chart.marker->y);
  // A marker that cannot be placed (not positive on a log axis) is left out.
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  const MarkerLines text = placed_marker_text(chart, PixelPoint{px, py}, curves, category_list);
  const MarkerTextPlace& place = text.place;
  append_filled(body, "<circle class=\"nuvop-m\" cx=\"{}\" cy=\"{}\" r=\"6\"/>", {svg_fixed(px, 1), svg_fixed(py, 1)});
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    append_filled(body, "<text class=\"{}\" x=\"{}\" y=\"{}\" text-anchor=\"{}\">{}</text>",
                  {place.crossings > 0 ? "nuvop-mt nuvop-mh" : "nuvop-mt", svg_fixed(place.x, 1),
                   svg_fixed(place.baseline + kMarkerLineStep * static_cast<double>(i), 1), place.anchor,
                   xml_escape(text.lines[i])});
  }
}

}  // namespace

std::vector<Polyline> curve_runs(const std::vector<std::optional<ChartPoint>>& points, const AxisScale& x,
                                 const AxisScale& y, bool break_at_poles) {
  struct Drawn {
    double y;
    double py;
  };
  std::vector<Polyline> runs;
  // Whether each run began at a jump through a pole rather than after a gap.
  std::vector<bool> after_pole;
  bool pen_down = false;
  std::optional<Drawn> last;  // kept across gaps: the pole test looks across them
  for (const auto& point : points) {
    const bool placeable =
        point && !(x.log && !(point->x > 0)) && !(y.log && !(point->y > 0));
    const double px = placeable ? x.position(point->x) : 0;
    const double py = placeable ? y.position(point->y) : 0;
    if (!placeable || !std::isfinite(px) || !std::isfinite(py)) {
      pen_down = false;
      continue;
    }
    const bool through_pole =
        break_at_poles && last && last->y * point->y < 0 && std::fabs(py - last->py) > kPoleJump;
    // A lone point with a jump on either side is a narrow peak, not two
    // poles in a row: it joins both neighbours.
    const bool lone_peak = through_pole && pen_down && runs.size() >= 2 && runs.back().size() == 1 && after_pole.back();
    if (lone_peak) {
      Polyline& before = runs[runs.size() - 2];
      before.push_back(runs.back().front());
      runs.pop_back();
      after_pole.pop_back();
    } else if (!pen_down || through_pole) {
      runs.emplace_back();
      after_pole.push_back(through_pole);
    }
    runs.back().push_back(PixelPoint{px, py});
    pen_down = true;
    last = Drawn{point->y, py};
  }
  return runs;
}

std::string path_data(const std::vector<std::optional<ChartPoint>>& points, const AxisScale& x, const AxisScale& y,
                      bool break_at_poles) {
  return path_data(curve_runs(points, x, y, break_at_poles));
}

std::string path_data(const std::vector<Polyline>& runs) {
  std::string d;
  for (const Polyline& run : runs) {
    for (std::size_t i = 0; i < run.size(); ++i) {
      append_filled(d, "{}{},{} ", {i == 0 ? "M" : "L", svg_fixed(run[i].x, 1), svg_fixed(run[i].y, 1)});
    }
  }
  if (!d.empty()) d.pop_back();
  return d;
}

std::string draw_line_chart(const LineChart& chart) {
  std::string body;
  const AxisScale x = line_chart_x_scale(chart);
  const std::optional<AxisScale> y = line_chart_y_scale(chart);
  // The curves are laid out first, so that the category list keeps off them.
  std::vector<std::vector<Polyline>> runs;
  std::vector<Polyline> curves;
  if (y) {
    for (const ChartSeries& series : chart.series) {
      runs.push_back(curve_runs(series.points, x, *y, !chart.whole_number_x));
      curves.insert(curves.end(), runs.back().begin(), runs.back().end());
    }
  }
  std::optional<TextBox> category_list;
  if (!chart.shading.empty()) category_list = draw_shading(body, chart.shading, x, curves);
  const double legend_from = draw_axes(body, x, y, chart.x_title, chart.y_title, chart.note);
  if (!y) return body;

  open_plot_clip(body);
  std::vector<LegendEntry> legend;
  for (std::size_t k = 0; k < chart.series.size(); ++k) {
    const ChartSeries& series = chart.series[k];
    const std::string d = path_data(runs[k]);
    if (!d.empty()) append_filled(body, "<path class=\"{}\" d=\"{}\"/>", {curve_class(k), d});
    if (chart.discrete || present_points(series) <= kDotsWhenFew) draw_dots(body, series, k, x, *y);
    legend.push_back(LegendEntry{series.name, bar_class(k)});
  }
  body += "</g>";
  if (chart.series.size() > 1) draw_legend(body, legend, legend_from);
  if (chart.marker) draw_marker(body, chart, x, *y, curves, category_list);
  return body;
}

std::string series_label(const SeriesSelector& selector) {
  if (!selector.index) return selector.name;
  return selector.name + "[" + integer_text(static_cast<std::int64_t>(*selector.index) + 1) + "]";
}

}  // namespace nuvo
