#include "figures/choice.h"

#include <algorithm>
#include <cstdint>

#include "figures/probing.h"
#include "figures/resolve.h"
#include "figures/svg.h"
#include "figures/sweep_chart.h"

namespace nuvo {
namespace {

constexpr std::uint64_t kFirstChartSamples = 41;
constexpr std::uint64_t kLaterChartSamples = 29;
constexpr std::uint64_t kFewestSamples = 9;
constexpr std::uint64_t kLeastLaterSamples = 5;

class FigureList {
 public:
  explicit FigureList(const PlanFront& front) : front_(front) {}

  // Frames the spec as the next figure; true when it became one.
  bool push(std::optional<FigureSpec> spec) {
    const std::size_t before = figures_.size();
    svg_frame(front_.inputs_sentence, front_.slug_base, figures_, std::move(spec));
    return figures_.size() > before;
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
  return figures.push(sweep_chart(front.budget, front.context, plan, std::min(n, kLaterChartSamples)));
}

}  // namespace

std::uint64_t first_chart_samples(std::uint64_t runs) {
  return std::min(kFirstChartSamples, std::max(std::min(runs, kFewestSamples), runs * 2 / 5));
}

std::uint64_t later_chart_samples(std::uint64_t runs) { return std::max(std::min(runs, kFewestSamples), runs * 3 / 5); }

std::vector<Figure> choose_figures(PlanFront& front) {
  FigureList figures(front);
  std::vector<SweepPlan> ranked = rank_sweeps(front.context, std::move(front.plans), front.budget);

  // The most sensitive input first.
  std::size_t charts = 0;
  if (!budget_open(front.budget)) ranked.clear();
  if (!ranked.empty()) {
    const std::uint64_t n = first_chart_samples(run_allowance(front.budget));
    charts = figures.push(sweep_chart(front.budget, front.context, ranked.front(), n)) ? 1 : 0;
  }

  // Further sweep charts while fewer than three figures exist.
  if (ranked.size() > charts && figures.size() < 3) {
    const bool drawn = push_later_chart(front, figures, ranked[charts]);
    if (!drawn && ranked.size() > charts + 1 && figures.size() <= 2) push_later_chart(front, figures, ranked[charts + 1]);
  }
  return figures.take();
}

}  // namespace nuvo
