/*
 * Turns the rows of a two-column matrix into a scatter figure with an SVG body, a title and a
 * caption. plane_points_figure first collects the row labels, the square sets, the separating line
 * and the stars, then sizes one equal-aspect window from the dots, squares and stars, because each
 * position drawn depends on its two scales. PlotPlane holds those scales and appends to the body
 * it is handed, so the order of calls decides what lies on top: line, dots, squares, stars. The
 * line has no say in the window's size. The index of each distinct label ties a dot's colour to
 * its legend entry.
 */
#include "figures/plane_points.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "figures/axes.h"
#include "figures/count_texts.h"
#include "figures/heat_map.h"
#include "figures/labels.h"
#include "figures/svg.h"
#include "num/shown_numbers.h"

namespace nuvo {
namespace {

// Limits matrix inputs alone; a two-column matrix output becomes squares whatever its number of
// rows.
constexpr std::size_t kMostSquareRows = 20;
// Caps the drawing per set, not the window or the caption: a set of 60 points shows 40 squares, is
// counted as 60, and all 60 widen the window.
constexpr std::size_t kSquaresDrawn = 40;
// With a fifth distinct label the whole legend is dropped, not shortened; the caption still names
// the source of the colours.
constexpr std::size_t kMostLegendLabels = 4;
// A weight no larger than this counts as zero, which keeps draw_line from dividing by zero.
constexpr double kLeastWeight = 1e-300;

// A label per row of the matrix, and where they come from.
struct RowLabels {
  // The name of the output or input the labels came from, shown in the legend and the caption.
  std::string source;
  // In row order and exactly as many as the matrix has rows, since the drawing loop indexes it by
  // row.
  std::vector<std::string> texts;
};

// A further set of points, drawn as squares.
struct PointSquares {
  std::string name;
  std::vector<ChartPoint> points;
};

// The line w1 x + w2 y + b = 0.
struct SeparatingLine {
  double w1 = 0;
  double w2 = 0;
  double b = 0;
};

// A text as it is, a number with 4 significant digits (0 when unreadable).
std::optional<std::string> label_text(const Json& item) {
  if (item.is_string()) return item.as_string();
  if (!item.is_number()) return std::nullopt;
  const std::optional<double> x = item.number_as_double();
  return number_text(x && std::isfinite(*x) ? *x : 0, kFigureDigits);
}

// The first output with a text or number per row, else the first list input
// of one number per row.
std::optional<RowLabels> row_labels(const PlanContext& context, std::size_t rows) {
  for (const OutputEntry& output : context.outputs) {
    if (!output.value.is_array() || output.value.items().size() != rows) continue;
    RowLabels labels{output.name, {}};
    for (const Json& item : output.value.items()) {
      std::optional<std::string> text = label_text(item);
      // Leaving early keeps texts shorter than rows, so the size test below rejects this output
      // and the search moves on to the next one. A matrix output fails here at its first row,
      // which is neither text nor number.
      if (!text) break;
      labels.texts.push_back(std::move(*text));
    }
    if (labels.texts.size() == rows) return labels;
  }
  for (const NamedInput& input : context.request_inputs) {
    const std::optional<NativeInput> value = declared_value(context, input);
    if (value && value->kind() == NativeKind::Vector && value->as_vector().size() == rows)
      return RowLabels{input.name, number_texts(value->as_vector())};
  }
  return std::nullopt;
}

// Reads two numbers from each row without a check. The callers test the width of the first row, so
// the rows must all be equally wide.
std::vector<ChartPoint> as_points(const std::vector<std::vector<double>>& rows) {
  std::vector<ChartPoint> points;
  for (const std::vector<double>& row : rows) points.push_back(ChartPoint{row[0], row[1]});
  return points;
}

// Two-column matrix outputs, then small two-column matrix inputs other than
// the point matrix.
std::vector<PointSquares> square_sets(const PlanContext& context, const PointMatrix& matrix) {
  std::vector<PointSquares> sets;
  for (const OutputEntry& output : context.outputs) {
    const std::optional<NumberMatrix> rows = json_number_matrix(output.value);
    if (rows && rows->front().size() == 2) sets.push_back(PointSquares{output.name, as_points(*rows)});
  }
  for (const NamedInput& input : context.request_inputs) {
    // Compared by name, so that the matrix already drawn as dots is not drawn again as squares.
    if (input.name == matrix.name) continue;
    const std::optional<NativeInput> value = declared_value(context, input);
    if (!value || value->kind() != NativeKind::Matrix) continue;
    const NativeMatrix& rows = value->as_matrix();
    if (!rows.empty() && rows.size() <= kMostSquareRows && rows.front().size() == 2)
      sets.push_back(PointSquares{input.name, as_points(rows)});
  }
  return sets;
}

// Needs a candidate named exactly "w" and a request input named exactly "b". The candidates are
// pairs, so a w of another length gives no line. b is read through its text, and the number at the
// front of the split is used.
std::optional<SeparatingLine> separating_line(const PlanContext& context, std::span<const PlaneVector> candidates) {
  const auto w = std::ranges::find(candidates, "w", &PlaneVector::name);
  const auto b = std::ranges::find(context.request_inputs, "b", &NamedInput::name);
  if (w == candidates.end() || b == context.request_inputs.end()) return std::nullopt;
  const std::optional<std::string> b_text = input_value_text(b->value);
  if (!b_text) return std::nullopt;
  const auto b_number = split_number_text(*b_text);
  if (!b_number) return std::nullopt;
  return SeparatingLine{w->x, w->y, b_number->first};
}

class PlotPlane {
 public:
  PlotPlane(const AxisScale& x, const AxisScale& y) : x_(x), y_(y) {}

  // The line across the window, or upright when w has no y part; nothing
  // when w is too small to give a direction, or the line so steep that its
  // ends lie past the largest double.
  void draw_line(std::string& body, const SeparatingLine& line) const {
    std::pair<ChartPoint, ChartPoint> ends;
    if (std::fabs(line.w2) > kLeastWeight) {
      // Takes y at the window's left and right edges. For w = (1, 2), b = -4 and x from 0 to 10
      // the ends are (0, 2) and (10, -3); an end may lie above or below the window, which is why
      // the caller opens the clip first.
      ends = {{x_.lo, -(line.w1 * x_.lo + line.b) / line.w2}, {x_.hi, -(line.w1 * x_.hi + line.b) / line.w2}};
    } else if (std::fabs(line.w1) > kLeastWeight) {
      // Without a y part, x is the same at both ends: w = (2, 0) and b = -6 give an upright line
      // at x = 3.
      ends = {{-line.b / line.w1, y_.lo}, {-line.b / line.w1, y_.hi}};
    } else {
      return;
    }
    // Dividing by a tiny weight can overflow, and an infinite or NaN coordinate has no place in an
    // SVG attribute.
    if (!placeable(ends.first) || !placeable(ends.second)) return;
    append_filled(body, "<line class=\"nuvop-c4\" stroke-dasharray=\"6 4\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>",
                  {px(ends.first), py(ends.first), px(ends.second), py(ends.second)});
  }

  void draw_dot(std::string& body, const ChartPoint& point, std::string_view dot) const {
    append_filled(body, "<circle class=\"{}\" cx=\"{}\" cy=\"{}\" r=\"5\"/>", {dot, px(point), py(point)});
  }

  void draw_square(std::string& body, const ChartPoint& point) const {
    // A rect is placed by its corner, so half the side of 12 is taken off to centre it on the
    // point.
    append_filled(body, "<rect class=\"nuvop-k\" x=\"{}\" y=\"{}\" width=\"12\" height=\"12\"/>",
                  {svg_fixed(x_.position(point.x) - 6, 1), svg_fixed(y_.position(point.y) - 6, 1)});
  }

  // A five-pointed star in one stroke.
  void draw_star(std::string& body, const PlaneVector& star) const {
    const double cx = x_.position(star.x);
    const double cy = y_.position(star.y);
    std::string d;
    // Offsets from the centre in drawing units, with y growing downward, so (0, -9) is the top
    // tip. The order skips a neighbouring tip each time, which makes the five strokes cross into a
    // star; visiting neighbours in turn would outline a pentagon.
    for (const auto& [dx, dy] : {std::pair{0, -9}, {8, 6}, {-8, -3}, {8, -3}, {-8, 6}})
      append_filled(d, "{}{},{} ", {d.empty() ? "M" : "L", svg_fixed(cx + dx, 1), svg_fixed(cy + dy, 1)});
    append_filled(body, "<path class=\"nuvop-m\" d=\"{}Z\"/>", {d});
  }

 private:
  bool placeable(const ChartPoint& point) const {
    return std::isfinite(x_.position(point.x)) && std::isfinite(y_.position(point.y));
  }
  std::string px(const ChartPoint& point) const { return svg_fixed(x_.position(point.x), 1); }
  std::string py(const ChartPoint& point) const { return svg_fixed(y_.position(point.y), 1); }

  AxisScale x_;
  AxisScale y_;
};

}  // namespace

std::vector<std::string> number_texts(std::span<const double> values) {
  std::vector<std::string> texts;
  for (const double x : values) texts.push_back(number_text(x, kFigureDigits));
  return texts;
}

std::optional<FigureSpec> plane_points_figure(const PlanContext& context, const PointMatrix& matrix,
                                              std::span<const PlaneVector> candidates) {
  const std::optional<RowLabels> labels = row_labels(context, matrix.rows.size());
  const std::vector<PointSquares> squares = square_sets(context, matrix);
  const std::optional<SeparatingLine> line = separating_line(context, candidates);
  std::vector<PlaneVector> stars;
  // w is never a star, even when no b is there to make a line of it.
  std::ranges::copy_if(candidates, std::back_inserter(stars), [](const PlaneVector& v) { return v.name != "w"; });

  std::vector<double> xs;
  std::vector<double> ys;
  const auto add = [&](double x, double y) {
    xs.push_back(x);
    ys.push_back(y);
  };
  for (const ChartPoint& row : matrix.rows) add(row.x, row.y);
  for (const PointSquares& set : squares)
    for (const ChartPoint& point : set.points) add(point.x, point.y);
  for (const PlaneVector& star : stars) add(star.x, star.y);
  const auto window = equal_aspect_window(xs, ys);
  // Points spread too far for finite scales leave nothing to draw on.
  if (!window) return std::nullopt;
  const auto& [x, y] = *window;
  const PlotPlane plane(x, y);

  std::string body;
  const double legend_from = draw_axes(body, x, y, "First column", "Second column", context.headline);
  open_plot_clip(body);
  if (line) plane.draw_line(body, *line);
  // Labels in the order they first appear; a label's index here picks its dot class.
  std::vector<std::string> distinct;
  for (std::size_t r = 0; r < matrix.rows.size(); ++r) {
    std::size_t position = 0;
    if (labels) {
      const std::string& label = labels->texts[r];
      const auto known = std::ranges::find(distinct, label);
      // For a new label, known is the end, so the position equals the size before the push, which
      // is the index the label then gets. Labels a, b, a give 0, 1, 0. Without labels each dot
      // keeps position 0. The push comes last because it may invalidate known.
      position = static_cast<std::size_t>(known - distinct.begin());
      if (known == distinct.end()) distinct.push_back(label);
    }
    plane.draw_dot(body, matrix.rows[r], dot_class(position));
  }
  for (const PointSquares& set : squares)
    for (std::size_t i = 0; i < std::min(set.points.size(), kSquaresDrawn); ++i) plane.draw_square(body, set.points[i]);
  for (const PlaneVector& star : stars) plane.draw_star(body, star);
  // Ends the clipped group, so the legend that follows is not cut at the plot's edge.
  body += "</g>";
  if (labels && distinct.size() <= kMostLegendLabels) {
    std::vector<LegendEntry> legend;
    // j must follow the order of distinct, or the legend's colours would no longer match the dots.
    for (std::size_t j = 0; j < distinct.size(); ++j)
      legend.push_back(LegendEntry{labels->source + " " + distinct[j], dot_class(j)});
    draw_legend(body, legend, legend_from);
  }

  const std::string rows = count_text(matrix.rows.size());
  std::string caption = "The " + rows + " rows of " + matrix.name + " as points (first column across, second up)";
  if (labels) caption += ", coloured by " + labels->source;
  caption += ".";
  for (const PointSquares& set : squares)
    caption += " Squares: " + set.name + " (" + count_text(set.points.size()) +
               " points).";
  for (const PlaneVector& star : stars)
    caption += " Star: " + star.name + " = (" + number_text(star.x, kFigureDigits) + ", " +
               number_text(star.y, kFigureDigits) + ").";
  if (line) caption += " Line: where w.x + b = 0.";
  return FigureSpec{"The points of " + matrix.name + " in the plane", std::move(body), std::move(caption)};
}

}  // namespace nuvo
