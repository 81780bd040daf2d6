#pragma once
// Line charts: the answer as one or more curves against an input or an index,
// with shaded bands for a category output, dots, a legend and the marker at
// the user's own inputs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/marker_text.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The most characters of a line of the marker's text; a longer one is cut.
inline constexpr std::size_t kMarkerTextLength = 40;

// Everything one line chart shows.
struct LineChart {
  std::vector<ChartSeries> series;
  std::vector<ShadeSample> shading;  // empty: no bands
  double x_lo = 0;
  double x_hi = 1;
  std::string x_title;
  std::string y_title;
  std::optional<ChartPoint> marker;
  std::string marker_text;
  // Where the marker's value was found ("at x[4] = 17"), written after the
  // marker's text, or under it where one line would meet a curve or be too
  // long; empty when the text says it already.
  std::string marker_where;
  std::string note;
  // The x values are separate values (whole numbers, list entries) rather
  // than a continuous sweep: the x range gets a margin and curves get dots.
  bool discrete = false;
  // The x values are whole numbers (a lag, an order, a season length, an
  // entry): no pole lies between two of them, so neighbours are always
  // joined, and the axis has no tick between two of them.
  bool whole_number_x = false;
  bool log_x = false;  // honoured only when 0 < x_lo < x_hi
};

// The data of one SVG path through the points ("M96.0,278.0 L..."), empty
// when no point can be drawn. The pen lifts at a missing point, at a point a
// log axis cannot place, and, when breaking at poles, across a jump of more
// than 0.6 of the plot height between values of opposite sign, unless a
// jump follows on the other side of one point too: such a point is a narrow
// peak, joined to both neighbours.
std::string path_data(const std::vector<std::optional<ChartPoint>>& points, const AxisScale& x, const AxisScale& y,
                      bool break_at_poles = true);
// The pen-down runs of that path in pixels, and the path data of runs.
std::vector<Polyline> curve_runs(const std::vector<std::optional<ChartPoint>>& points, const AxisScale& x,
                                 const AxisScale& y, bool break_at_poles = true);
std::string path_data(const std::vector<Polyline>& runs);

// The x scale of the chart: a sweep fills the plot width, separate values
// get a margin of 6 percent (a factor 1.3 on a log axis).
AxisScale line_chart_x_scale(const LineChart& chart);

// The y scale over every present value and the marker, none without values:
// logarithmic when the values are positive and span more than a factor 1000,
// else linear with a few far values cut off and a margin of 6 percent.
std::optional<AxisScale> line_chart_y_scale(const LineChart& chart);

// The whole chart body; the frame puts in the clip-path id.
std::string draw_line_chart(const LineChart& chart);

// The name of an answer series in texts: the output name, or "name[i]" with
// entries counted from 1.
std::string series_label(const SeriesSelector& selector);

}  // namespace nuvo
