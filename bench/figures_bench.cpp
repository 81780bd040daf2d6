// Cost of planning the figures of one request: the figure request read, the
// planner's first solve (or the thread's remembered answer), the probing of
// the inputs, every re-solve of every figure and the SVG documents written.
// Rasterising is the desktop's and is not counted here.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <string_view>

#include "engine/solve.h"
#include "figures/request.h"
#include "lib.h"
#include "panic.h"
#include "py/budget.h"

namespace {

// Worked examples of the model: a closed-form forecast, a smoothing run, a
// list output and a search over a series.
constexpr std::string_view kRequests[] = {
    R"({"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7", "mu": "50", "h": "3"}, "target": null})",
    R"({"key": "simple_exponential_smoothing", "inputs": {"x": "3, 5, 4, 6, 7, 6, 8", "alpha": "0.3"}, "target": null})",
    R"({"key": "sample_autocorrelation", "inputs": {"x": "3, 5, 4, 6, 7, 6, 8, 9, 7, 10", "k": "2"}, "target": null})",
    R"({"key": "change_point_mean_shift", "inputs": {"x": "1, 2, 1, 2, 1, 8, 9, 8, 9, 8, 9, 8"}, "target": null})",
};

std::string_view key_of(std::string_view request) { return request.substr(9, request.find('"', 9) - 9); }

nuvo::FigureRequest read(std::string_view text) {
  std::optional<nuvo::ReadFigureRequest> read = nuvo::read_figure_request(text);
  if (!read) nuvo::panic("the bench request does not read: " + std::string(text));
  return std::move(read->request);
}

// The planner solving the request itself first.
void BM_PlanFigures(benchmark::State& state) {
  const std::string_view text = kRequests[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(key_of(text)));
  const nuvo::Model& model = time_series::model();
  const nuvo::FigureRequest request = read(text);
  if (nuvo::figures_document(model, request, std::nullopt) == "[]")
    nuvo::panic("the bench request has no figures: " + std::string(text));
  for (auto _ : state) benchmark::DoNotOptimize(nuvo::figures_document(model, request, std::nullopt));
}
BENCHMARK(BM_PlanFigures)->DenseRange(0, std::size(kRequests) - 1)->Unit(benchmark::kMillisecond);

// The planner starting from the answer the compute job has just made, as the
// desktop runs it.
void BM_PlanFiguresFromGivenAnswer(benchmark::State& state) {
  const std::string_view text = kRequests[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(key_of(text)));
  const nuvo::Model& model = time_series::model();
  const nuvo::FigureRequest request = read(text);
  const std::uint64_t before = nuvo::budget_counter();
  nuvo::SolveResult answer = nuvo::solve_capability(model, request.key, request.inputs, request.target);
  const nuvo::GivenAnswer given{std::move(answer), nuvo::budget_counter() - before};
  for (auto _ : state) benchmark::DoNotOptimize(nuvo::figures_document(model, request, given));
}
BENCHMARK(BM_PlanFiguresFromGivenAnswer)->DenseRange(0, std::size(kRequests) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
