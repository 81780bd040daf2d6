// nuvo-figures: reads requests, one JSON object a line on standard input, in
// the form of nuvo-solve, solves each with the time-series model and plans
// its figures as the desktop does: the planner starts from that solve. It
// prints one line {"outcome": ..., "message": ..., "figures": [{"kind",
// "slug", "title", "caption", "svg"}, ...]} per request, the message being
// the solve's sentence as nuvo-solve prints it (empty when solved); the SVG
// is the light-theme document. A request whose figures would pass the
// memory budget that its answer kept to prints its answer without figures,
// and the line's last member "figures_left_out" says why.
// A line that is not a request, or whose solve or planning stops on a defect,
// prints one line {"error": "..."} instead. Blank lines are skipped.
// With --stopped-clock the planner's clock stands still, so that its time
// limits take no figure away however busy (or slow, as under the
// sanitizers) the machine is; the checks use it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "allocator.h"
#include "engine/list_budget.h"
#include "engine/solve.h"
#include "engine/timed_solve.h"
#include "figures/plan.h"
#include "figures/planning_clock.h"
#include "figures/request.h"
#include "heap_budget.h"
#include "json.h"
#include "lib.h"
#include "line_program.h"
#include "model_option.h"

namespace {

nuvo::Json figure_json(const nuvo::Figure& figure) {
  return nuvo::Json::object({{"kind", nuvo::Json::string(figure.kind)},
                             {"slug", nuvo::Json::string(figure.slug)},
                             {"title", nuvo::Json::string(figure.title)},
                             {"caption", nuvo::Json::string(figure.caption)},
                             {"svg", nuvo::Json::string(figure.svg)}});
}

// The figures of a solved request, and why there are none when planning them
// would pass the memory budget that its answer kept to: the answer stands,
// as it does when the planner's time limits leave figures out.
struct PlannedFigures {
  nuvo::Json figures = nuvo::Json::array();
  std::optional<std::string> left_out;
};

PlannedFigures planned_figures(const nuvo::Model& model, nuvo::FigureRequest request, nuvo::GivenAnswer solved) {
  PlannedFigures planned;
  try {
    for (const nuvo::Figure& figure : nuvo::plan_figure(model, std::move(request), std::move(solved)))
      planned.figures.push_back(figure_json(figure));
  } catch (const nuvo::HeapBudgetExceeded&) {
    planned.figures = nuvo::Json::array();
    planned.left_out = "the figures of this answer would " + std::string(nuvo::kNeedsOverMemory) + "; they are left out";
  }
  return planned;
}

// The outcome and figures of one request line, or why there are none. The
// line is read once and freed, and the planner takes the request solved, so
// that a request holds no more than nuvo-solve holds for it.
tools::LineAnswer figures_line(std::string line) {
  std::expected<nuvo::Json, std::string> json = tools::json_of_line(line);
  std::string().swap(line);
  if (!json) return std::unexpected(std::move(json).error());
  nuvo::FigureRequest figure;
  nuvo::read_figure_limits(*json, figure);
  std::expected<nuvo::Request, std::string> request = nuvo::read_request(std::move(*json));
  if (!request) return std::unexpected(request.error());
  const nuvo::Model& model = time_series::model();
  nuvo::GivenAnswer solved = nuvo::timed_solve(model, *request, &nuvo::planning_now);
  const std::string outcome = solved.answer.outcome;
  const std::string message = solved.answer.message;
  PlannedFigures planned;
  if (outcome == nuvo::kSolved) {
    figure.key = std::move(request->key);
    figure.inputs = std::move(request->inputs);
    // The planner reads the first inputs, as it does of a request it reads itself.
    if (figure.inputs.size() > nuvo::kMaxFigureInputs)
      figure.inputs.erase(figure.inputs.begin() + nuvo::kMaxFigureInputs, figure.inputs.end());
    figure.target = std::move(request->target);
    planned = planned_figures(model, std::move(figure), std::move(solved));
  }
  nuvo::Json answer = nuvo::Json::object();
  answer.add("outcome", nuvo::Json::string(outcome));
  answer.add("message", nuvo::Json::string(message));
  answer.add("figures", std::move(planned.figures));
  if (planned.left_out) answer.add("figures_left_out", nuvo::Json::string(*planned.left_out));
  return nuvo::json_text(answer);
}

std::chrono::steady_clock::time_point stopped_planning_time() { return {}; }

}  // namespace

int main(int argc, char** argv) {
  nuvo::keep_freed_memory();
  std::optional<nuvo::ScopedPlanningClock> stopped;
  if (argc == 2 && std::string_view(argv[1]) == "--stopped-clock") {
    stopped.emplace(&stopped_planning_time);
  } else if (argc != 1) {
    tools::print_error("nuvo-figures", "usage: nuvo-figures [--stopped-clock]");
    return tools::kBadStart;
  }
  return tools::answer_lines(true, figures_line);
}
