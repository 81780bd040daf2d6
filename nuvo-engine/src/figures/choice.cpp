#include "figures/choice.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "figures/choice_figures.h"
#include "figures/complex_roots.h"
#include "figures/genotype.h"
#include "figures/grid_sweep.h"
#include "figures/named_values.h"
#include "figures/network_graph.h"
#include "figures/plane_vectors.h"
#include "figures/prefix_figures.h"
#include "figures/probing.h"
#include "figures/resolve.h"
#include "figures/svg.h"
#include "figures/sweep_chart.h"
#include "figures/truth_table_figure.h"
#include "figures/vector_output.h"

namespace nuvo {
namespace {

constexpr std::uint64_t kFirstChartSamples = 41;
constexpr std::uint64_t kLaterChartSamples = 29;
constexpr std::uint64_t kFewestSamples = 9;
constexpr std::uint64_t kLeastLaterSamples = 5;

class FigureList {
 public:
  explicit FigureList(const PlanFront& front) : front_(front) {}

  // Frames the figure spec as the next figure, drawn by the builder named
  // kind; true when it became one.
  bool push(std::string_view kind, std::optional<FigureSpec> spec) {
    const std::size_t before = figures_.size();
    svg_frame(front_.inputs_sentence, front_.slug_base, figures_, std::move(spec));
    if (figures_.size() == before) return false;
    figures_.back().kind = kind;
    return true;
  }
  std::size_t size() const { return figures_.size(); }
  std::vector<Figure> take() { return std::move(figures_); }

 private:
  const PlanFront& front_;
  std::vector<Figure> figures_;
};

// A later sweep chart when the runs left allow at least 5 samples.
bool push_later_chart(PlanFront& front, FigureList& figures, const SweepPlan& plan) {
  const std::uint64_t n = later_chart_samples(run_allowance(front.budget));
  if (n < kLeastLaterSamples) return false;
  return figures.push("sweep_chart", sweep_chart(front.budget, front.context, plan, std::min(n, kLaterChartSamples)));
}

}  // namespace

std::uint64_t first_chart_samples(std::uint64_t runs) {
  return std::min(kFirstChartSamples, std::max(std::min(runs, kFewestSamples), runs * 2 / 5));
}

std::uint64_t later_chart_samples(std::uint64_t runs) { return std::max(std::min(runs, kFewestSamples), runs * 3 / 5); }

std::vector<Figure> choose_figures(PlanFront& front) {
  FigureList figures(front);
  PlanContext& context = front.context;
  std::vector<SweepPlan> ranked = rank_sweeps(context, std::move(front.plans), front.budget);

  // The most sensitive input first; a spent budget leaves no sweep to any
  // later kind either.
  std::size_t charts = 0;
  if (!budget_open(front.budget)) ranked.clear();
  if (!ranked.empty()) {
    const std::uint64_t n = first_chart_samples(run_allowance(front.budget));
    charts = figures.push("sweep_chart", sweep_chart(front.budget, context, ranked.front(), n)) ? 1 : 0;
  }

  // A bar for every choice of each choice or boolean input.
  if (!context.series.empty()) {
    for (const NamedInput& input : context.request_inputs) {
      const InputDescription* description = find_description(context.inputs, input.name);
      if (description != nullptr && choice_figure_wanted(*description, run_allowance(front.budget)))
        figures.push("choice", choice_figure(front.budget, context, input, *description));
    }
  }

  figures.push("truth_table", truth_table_figure(front.budget, context));
  for (FigureSpec& genotype : genotype_figures(context, front.budget)) figures.push("genotype", std::move(genotype));

  // Every candidate is built before any is drawn; only the first two present
  // ones are offered, whether or not the list still has room.
  std::pair<std::string_view, std::optional<FigureSpec>> candidates[] = {
      {"network", network_figure(context)},
      {"plane_vectors", plane_vectors_figure(context)},
      {"complex_roots", complex_roots_figure(front.budget, context, ranked.empty() ? nullptr : &ranked.front())},
      {"vector", vector_figure(context)},
      {"matrix", matrix_output_figure(context)},
      {"named_values", named_values_figure(context, 2)},
      {"letter_shift", letter_shift_figure(context)},
  };
  int offered = 0;
  for (auto& [kind, candidate] : candidates) {
    if (!candidate || offered == 2) continue;
    ++offered;
    figures.push(kind, std::move(candidate));
  }

  if (ranked.size() >= 2 && !ranked[0].element && !ranked[1].element && !ranked[0].text_template &&
      !ranked[1].text_template && ranked[0].text_output)
    figures.push("grid_sweep", grid_sweep_figure(front.budget, context, ranked[0], ranked[1]));

  // Further sweep charts, unless three figures already tell enough.
  if (ranked.size() > charts) {
    if (figures.size() >= 3) return figures.take();
    const bool drawn = push_later_chart(front, figures, ranked[charts]);
    if (!drawn && ranked.size() > charts + 1) {
      if (figures.size() > 2) return figures.take();
      push_later_chart(front, figures, ranked[charts + 1]);
    }
  }
  if (figures.size() >= 2) return figures.take();

  figures.push("prefix", prefix_figure(front.budget, context));

  // Fallbacks for an answer that no other kind could draw.
  if (figures.size() < 2) figures.push("side_by_side", side_by_side_figure(context, 2));
  if (figures.size() == 0) figures.push("named_values", named_values_figure(context, 1));
  if (figures.size() == 0) figures.push("side_by_side", side_by_side_figure(context, 1));
  return figures.take();
}

}  // namespace nuvo
