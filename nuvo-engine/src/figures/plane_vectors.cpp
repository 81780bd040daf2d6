/*
 * Chooses between two figures of the plane and draws one of them, arrows from the origin.
 * plane_vectors_figure looks at the inputs first: a graph input ends the work, a two-column matrix
 * passes control to plane_points_figure together with the input pairs, and otherwise the pairs
 * among inputs and outputs become arrows. Input pairs stay ahead of output pairs all the way
 * through, and that order settles the colours and which arrows the cap drops. equal_aspect_window
 * and declared_value serve both figures, so both scale the plane and read inputs by the same
 * rules.
 */
#include "figures/plane_vectors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/coerce.h"
#include "figures/axes.h"
#include "figures/plane_points.h"
#include "figures/svg.h"
#include "figures/text_width.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

// Applied after zero vectors and other units are gone: of two input pairs and four output pairs,
// the last output pair is not drawn.
constexpr std::size_t kMostArrows = 5;
// A 2 by 2 matrix therefore does not count as a set of points.
constexpr std::size_t kFewestPointRows = 3;
constexpr std::size_t kMostPointRows = 400;
// The floor for the data range, so that coinciding points do not give a range of zero.
constexpr double kLeastSpan = 1e-300;
// Half the window's height per unit of the larger data range.
constexpr double kHalfHeightPerSpan = 0.58;
// Tip labels are 13 units bold.
constexpr double kLabelSize = 13;

// The smallest and largest non-NaN value; +inf and -inf when there is none.
std::pair<double, double> value_range(std::span<const double> values) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (const double v : values) {
    // Infinite values are kept; they make the window unbounded, and equal_aspect_window then
    // returns nothing.
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

// An empty or unbounded interval gets a margin on each side.
std::pair<double, double> widened(double lo, double hi) {
  // Around 5 a half width of 1e-300 is lost to rounding, so lo and hi are both 5; the pad of 0.5
  // then gives 4.5 to 5.5. NaN fails this test too and stays NaN, which the caller rejects.
  if (lo < hi && std::isfinite(hi - lo)) return {lo, hi};
  const double pad = lo == 0 ? 1 : 0.1 * std::fabs(lo);
  return {lo - pad, hi + pad};
}

// The (x, y) of a matrix when it has 3 to 400 rows of two numbers.
std::optional<std::vector<ChartPoint>> point_rows(const NativeMatrix& rows) {
  if (rows.size() < kFewestPointRows || rows.size() > kMostPointRows) return std::nullopt;
  std::vector<ChartPoint> points;
  for (const std::vector<double>& row : rows) {
    // One row of another width rejects the whole matrix.
    if (row.size() != 2) return std::nullopt;
    points.push_back(ChartPoint{row[0], row[1]});
  }
  return points;
}

// What the user's inputs offer: their pairs, the first two-column matrix,
// and whether one of them is a graph.
struct InputCandidates {
  // In request order, each marked as not from the answer.
  std::vector<PlaneVector> pairs;
  std::optional<PointMatrix> points;
  bool graph = false;
};

InputCandidates input_candidates(const PlanContext& context) {
  InputCandidates found;
  for (const NamedInput& input : context.request_inputs) {
    const InputDescription* description = find_description(context.inputs, input.name);
    // Set before the value is read, so an edges input counts as a graph even when its value cannot
    // be used.
    if (description != nullptr && description->type == "edges") found.graph = true;
    const std::optional<NativeInput> value = declared_value(context, input);
    if (!value) continue;
    if (value->kind() == NativeKind::Vector && value->as_vector().size() == 2) {
      found.pairs.push_back(PlaneVector{input.name, value->as_vector()[0], value->as_vector()[1], false});
    } else if (value->kind() == NativeKind::Matrix && !found.points) {
      if (std::optional<std::vector<ChartPoint>> rows = point_rows(value->as_matrix()))
        found.points = PointMatrix{input.name, std::move(*rows)};
    }
  }
  return found;
}

void append_output_pairs(const PlanContext& context, std::vector<PlaneVector>& pairs) {
  for (const OutputEntry& output : context.outputs) {
    if (!output.value.is_array() || output.value.items().size() != 2) continue;
    // A pair holding a text or a non-finite number is passed over.
    const std::optional<std::vector<double>> numbers = json_finite_numbers(output.value.items());
    if (numbers) pairs.push_back(PlaneVector{output.name, (*numbers)[0], (*numbers)[1], true});
  }
}

// An unknown name gives the empty unit, the same as an output without one.
std::string output_unit(const PlanContext& context, std::string_view name) {
  const auto output = std::ranges::find(context.outputs, name, &OutputEntry::name);
  return output != context.outputs.end() ? output->unit : std::string();
}

// Answers take the first three curve classes in turn; inputs are grey.
std::pair<std::string_view, std::string_view> arrow_classes(const PlaneVector& vector, std::size_t i) {
  // Class 3 is kept for inputs, hence the modulus of 3 below. i counts all arrows, inputs
  // included: after one input, two answers get classes 1 and 2, not 0 and 1.
  if (!vector.from_answer) return {curve_class(3), dot_class(3)};
  return {curve_class(i % 3), dot_class(i % 3)};
}

std::string pair_text(const PlaneVector& vector) {
  return "(" + number_text(vector.x, kFigureDigits) + ", " + number_text(vector.y, kFigureDigits) + ")";
}

std::optional<FigureSpec> vector_figure(const PlanContext& context, const std::vector<PlaneVector>& arrows,
                                        const std::vector<std::string>& zero_names) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (const PlaneVector& arrow : arrows) {
    xs.push_back(arrow.x);
    ys.push_back(arrow.y);
  }
  // The arrows start at the origin, so it must lie in the window. Tips (5, 5) and (6, 6) alone
  // would give a y range of 4.92 to 6.08, with no tail in sight.
  xs.push_back(0);
  ys.push_back(0);
  const auto window = equal_aspect_window(xs, ys);
  if (!window) return std::nullopt;
  const auto& [x, y] = *window;

  std::string body;
  draw_axes(body, x, y, "First entry", "Second entry", context.headline);
  const std::string ox = svg_fixed(x.position(0), 1);
  const std::string oy = svg_fixed(y.position(0), 1);
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    const PlaneVector& arrow = arrows[i];
    const auto [line_class, point_class] = arrow_classes(arrow, i);
    const double px = x.position(arrow.x);
    const double py = y.position(arrow.y);
    const std::string tip_x = svg_fixed(px, 1);
    const std::string tip_y = svg_fixed(py, 1);
    // The label stands above and right of the tip, moved inside the plot
    // where it would leave it.
    const std::string label = arrow.name + " " + pair_text(arrow);
    const double width = text_width(label, FigureFont::SansBold, kLabelSize);
    // The left edge is applied last, so a label wider than the plot starts at that edge and runs
    // over on the right.
    const double label_x = std::max(std::min(px + 7, kPlotRight - width), kPlotLeft);
    // The y given to a text is its baseline, so the label needs its own height below the plot's
    // top; 4 units stay free at the bottom.
    const double label_y = std::min(std::max(py - 7, kPlotTop + kLabelSize), kPlotBottom - 4);
    append_filled(body,
                  "<line class=\"{}\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>"
                  "<circle class=\"{}\" cx=\"{}\" cy=\"{}\" r=\"4.5\"/>"
                  "<text class=\"nuvop-bt\" x=\"{}\" y=\"{}\">{}</text>",
                  {line_class, ox, oy, tip_x, tip_y, point_class, tip_x, tip_y, svg_fixed(label_x, 1),
                   svg_fixed(label_y, 1), xml_escape(label)});
    listed.push_back(arrow.name + " = " + pair_text(arrow));
  }

  std::string caption = "Each vector drawn from the origin: " + join_texts(listed, ", ") + " (answers drawn bold).";
  if (!zero_names.empty()) caption += " Zero (not drawn): " + join_texts(zero_names, ", ") + ".";
  return FigureSpec{"The vectors in the plane", std::move(body), std::move(caption)};
}

}  // namespace

// Centres the window on the data and lets the larger of the two ranges set the scale of both axes.
// With x from 0 to 10 and y from 0 to 4 the range is 10, half the height is 5.8, and y runs from
// -3.8 to 7.8. Values that are missing, infinite or too far apart give nothing.
std::optional<std::pair<AxisScale, AxisScale>> equal_aspect_window(std::span<const double> xs,
                                                                   std::span<const double> ys) {
  const auto [x_min, x_max] = value_range(xs);
  const auto [y_min, y_max] = value_range(ys);
  // NaN stands for no range yet; a range that is itself NaN, such as infinity minus infinity, is
  // skipped.
  double span = std::numeric_limits<double>::quiet_NaN();
  for (const double range : {x_max - x_min, y_max - y_min}) {
    if (!std::isnan(range)) span = std::isnan(span) ? range : std::max(span, range);
  }
  if (std::isnan(span) || span <= kLeastSpan) span = kLeastSpan;
  const double half = kHalfHeightPerSpan * span;
  const double cx = (x_max + x_min) / 2;
  const double cy = (y_max + y_min) / 2;
  // Scaled by the plot's proportions, so that one unit is equally long on both axes.
  const double half_width = half * kPlotWidth / kPlotHeight;
  const auto [x_lo, x_hi] = widened(cx - half_width, cx + half_width);
  const auto [y_lo, y_hi] = widened(cy - half, cy + half);
  if (!std::isfinite(x_hi - x_lo) || !std::isfinite(y_hi - y_lo)) return std::nullopt;
  // The y scale runs from the plot's bottom to its top, because SVG's y grows downward.
  return std::pair{AxisScale{x_lo, x_hi, kPlotLeft, kPlotRight, false}, AxisScale{y_lo, y_hi, kPlotBottom, kPlotTop, false}};
}

// Reads an input by its declared spec. Nothing comes back when the input is not declared, has no
// spec or does not fit it, and callers pass over such an input.
std::optional<NativeInput> declared_value(const PlanContext& context, const NamedInput& input) {
  const InputDescription* description = find_description(context.inputs, input.name);
  if (description == nullptr || !description->spec) return std::nullopt;
  CoerceResult value = coerce_input(*description->spec, input.value);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// Units are compared as text without conversion, so "m" and "cm" differ. An input without a
// description counts as having no unit.
bool same_unit(const PlanContext& context, const PlaneVector& vector, std::string_view unit) {
  if (vector.from_answer) return output_unit(context, vector.name) == unit;
  const InputDescription* description = find_description(context.inputs, vector.name);
  return (description != nullptr ? description->unit : std::string()) == unit;
}

std::optional<FigureSpec> plane_vectors_figure(const PlanContext& context) {
  std::vector<PlaneVector> candidates;
  if (!context.request_inputs.empty() && !context.inputs.empty()) {
    InputCandidates inputs = input_candidates(context);
    if (inputs.graph) return std::nullopt;  // graphs have a figure of their own
    // Final even when it yields nothing: the arrows are not tried instead.
    if (inputs.points) return plane_points_figure(context, *inputs.points, inputs.pairs);
    candidates = std::move(inputs.pairs);
  }
  append_output_pairs(context, candidates);

  // Only arrows in the unit of the first answer pair share the plane.
  const auto first_answer = std::ranges::find_if(candidates, &PlaneVector::from_answer);
  if (first_answer != candidates.end()) {
    // Taken before the erase, which invalidates first_answer.
    const std::string unit = output_unit(context, first_answer->name);
    std::erase_if(candidates, [&](const PlaneVector& v) { return !same_unit(context, v, unit); });
  }

  // A zero vector has no direction to draw; the caption names it.
  std::vector<PlaneVector> arrows;
  std::vector<std::string> zero_names;
  for (PlaneVector& candidate : candidates) {
    if (candidate.x == 0 && candidate.y == 0) {
      zero_names.push_back(std::move(candidate.name));
    } else {
      arrows.push_back(std::move(candidate));
    }
  }
  // Needs two arrows with at least one from the answer, counted before the cap; inputs alone make
  // no figure.
  if (arrows.size() < 2 || std::ranges::none_of(arrows, &PlaneVector::from_answer)) return std::nullopt;
  if (arrows.size() > kMostArrows) arrows.resize(kMostArrows);
  return vector_figure(context, arrows, zero_names);
}

}  // namespace nuvo
