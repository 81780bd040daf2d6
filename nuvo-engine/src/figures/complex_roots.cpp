/*
 * Marks the complex-valued outputs of an answer in the plane and, given a sweep plan, re-solves
 * over a range of one input to draw the path each of them takes. The output names found first fix
 * an order that samples, traces and curve classes share by index. Points, the origin and possibly
 * the unit circle are gathered before the window is computed, because nothing can be placed
 * without it. Drawing then runs from the axes through the clipped curves to the unclipped markers,
 * whose labels the caption reuses.
 */
#include "figures/complex_roots.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "figures/axes.h"
#include "figures/labels.h"
#include "figures/lines.h"
#include "figures/plane_vectors.h"
#include "figures/resolve.h"
#include "figures/svg.h"
#include "figures/sweep_ranges.h"
#include "figures/sweep_samples.h"
#include "num/shown_numbers.h"
#include "py/lookup.h"
#include "text.h"

namespace nuvo {
namespace {

// The lower bound is a target that gives way when fewer runs remain; the upper one is a hard cap.
constexpr std::uint64_t kFewestSamples = 9;
constexpr std::uint64_t kMostSamples = 31;

using ComplexParts = std::optional<std::pair<double, double>>;

// An output of the first solve drawn where it lies.
struct Marker {
  std::string name;
  double re = 0;
  double im = 0;
};

// One solve of the sweep: the varied input's value and the parts of each
// traced output.
struct RootSample {
  double value = 0;
  std::vector<ComplexParts> parts;
};

bool is_complex_output(const OutputEntry& output) {
  return output.value.is_object() && output.value.find("re") != nullptr && output.value.find("im") != nullptr;
}

// Takes the first output of that name. An answer without it, or one complex_parts reads nothing
// from, gives an empty result, so a re-solve can lose one output's point and keep the others.
ComplexParts parts_of(std::span<const OutputEntry> outputs, const std::string& name) {
  const auto output = std::ranges::find(outputs, name, &OutputEntry::name);
  if (output == outputs.end()) return std::nullopt;
  return complex_parts(output->value);
}

// Three tenths of the runs left, at least min(runs, 9), from 2 to 31.
std::size_t sample_count(std::uint64_t runs) {
  // With 100 runs left this takes 30, with 20 it takes 9 rather than 6, and with 5 it takes all 5.
  std::uint64_t k = std::max(std::min(runs, kFewestSamples), runs * 3 / 10);
  // Even with no runs left the count comes out as 2, so it does not by itself keep the sweep
  // within the budget; the check before each solve in sweep does.
  if (k < 3) k = 2;
  return static_cast<std::size_t>(std::min(k, kMostSamples));
}

// The solves of the sweep in sampling order, so that a sweep cut short by
// the budget still spans the range; sorted by value.
std::vector<RootSample> sweep(EvalBudget& budget, const PlanContext& context, const SweepPlan& plan,
                              const std::vector<std::string>& traced) {
  const std::vector<double> values = sweep_samples(plan, sample_count(run_allowance(budget)));
  std::vector<RootSample> samples;
  for (const std::size_t index : sampling_order(values.size())) {
    if (!budget_open(budget)) break;
    const std::optional<SolveResult> answer =
        eval_with_budget(budget, inputs_with_number(context.request_inputs, plan, values[index]));
    // A failed solve adds no sample, so the result can be shorter than the list of values, or
    // empty.
    if (!answer) continue;
    const std::vector<OutputEntry> outputs = answer_outputs(*budget.model, budget.key, *answer);
    RootSample sample{values[index], {}};
    // One entry goes in per traced name, empty ones included, so that parts[j] belongs to
    // traced[j].
    for (const std::string& name : traced) sample.parts.push_back(parts_of(outputs, name));
    samples.push_back(std::move(sample));
  }
  // The solves ran out of value order, and the curves join points in the order of the samples;
  // unsorted, they would jump to and fro.
  std::ranges::stable_sort(samples, {}, &RootSample::value);
  return samples;
}

bool speaks_of_radius(const PlanContext& context) {
  return std::ranges::any_of(context.outputs, [](const OutputEntry& output) {
    return str_contains("radius", output.meaning) || output.name == "radius";
  });
}

std::string marker_label(const Marker& marker) { return marker.name + " = " + complex_text(marker.re, marker.im); }

}  // namespace

std::optional<FigureSpec> complex_roots_figure(EvalBudget& budget, const PlanContext& context,
                                               const SweepPlan* plan) {
  std::vector<std::string> traced;
  for (const OutputEntry& output : context.outputs)
    if (is_complex_output(output)) traced.push_back(output.name);
  if (traced.empty()) return std::nullopt;

  std::vector<Marker> markers;
  for (const std::string& name : traced) {
    if (const ComplexParts parts = parts_of(context.outputs, name))
      markers.push_back(Marker{name, parts->first, parts->second});
  }

  // Indexed like traced. A sample without parts for an output is left out of that output's trace.
  std::vector<std::vector<std::optional<ChartPoint>>> traces(traced.size());
  if (plan != nullptr) {
    for (const RootSample& sample : sweep(budget, context, *plan, traced))
      for (std::size_t j = 0; j < traced.size(); ++j)
        if (sample.parts[j]) traces[j].push_back(ChartPoint{sample.parts[j]->first, sample.parts[j]->second});
  }

  // The window holds every point, the origin and, when drawn, the unit circle.
  const bool circle = speaks_of_radius(context);
  std::vector<double> xs;
  std::vector<double> ys;
  for (const auto& trace : traces) {
    for (const std::optional<ChartPoint>& point : trace) {
      // Dereferenced without a check because the traces above are given points only, not empty
      // entries.
      xs.push_back(point->x);
      ys.push_back(point->y);
    }
  }
  for (const Marker& marker : markers) {
    xs.push_back(marker.re);
    ys.push_back(marker.im);
  }
  // The origin also keeps both lists from being empty when no point was found.
  xs.push_back(0);
  ys.push_back(0);
  if (circle) {
    xs.insert(xs.end(), {-1, 1});
    ys.insert(ys.end(), {-1, 1});
  }
  const auto window = equal_aspect_window(xs, ys);
  if (!window) return std::nullopt;
  const auto& [x, y] = *window;

  std::string body;
  draw_axes(body, x, y, "Real part", "Imaginary part", context.headline);
  open_plot_clip(body);
  if (circle) {
    // The radius is the pixel distance from 0 to 1 along x alone; it fits the y axis too only
    // because the window gives both axes the same scale.
    append_filled(body, "<circle class=\"nuvop-c4\" stroke-dasharray=\"5 4\" cx=\"{}\" cy=\"{}\" r=\"{}\"/>",
                  {svg_fixed(x.position(0), 1), svg_fixed(y.position(0), 1),
                   svg_fixed(std::fabs(x.position(1) - x.position(0)), 1)});
  }
  for (std::size_t j = 0; j < traces.size(); ++j) {
    const std::string d = path_data(traces[j], x, y);
    if (!d.empty()) append_filled(body, "<path class=\"{}\" d=\"{}\"/>", {curve_class(j), d});
  }
  body += "</g>";
  // Outside the clip group, so that no marker or label is cut off; labels
  // step down so that markers close together stay readable.
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const double px = x.position(markers[i].re);
    const double py = y.position(markers[i].im);
    const std::string label = marker_label(markers[i]);
    // The first label sits 8 above its marker's centre, the second 8 below, the third 24 below.
    append_filled(body,
                  "<circle class=\"nuvop-m\" cx=\"{}\" cy=\"{}\" r=\"6\"/>"
                  "<text class=\"nuvop-mt\" x=\"{}\" y=\"{}\">{}</text>",
                  {svg_fixed(px, 1), svg_fixed(py, 1), svg_fixed(px + 9, 1),
                   svg_fixed(py - 8 + 16 * static_cast<double>(i), 1), xml_escape(label)});
    listed.push_back(label);
  }

  std::string title = "The roots in the complex plane";
  std::string caption = "Your inputs give " + join_texts(listed, ", ") + ".";
  if (plan != nullptr) {
    const std::string name = swept_value_name(*plan);
    // The range quoted is the plan's, not that of the samples, so a sweep cut short does not
    // change it.
    const auto [lo, hi] = sweep_range(*plan);
    title += " as " + name + " varies";
    caption += " The lines trace each root as " + name + " runs from " + number_text(lo, kFigureDigits) + " to " +
               number_text(hi, kFigureDigits) + " (the other inputs as entered).";
  }
  if (circle) caption += " Dashed: the unit circle.";
  return FigureSpec{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace nuvo
