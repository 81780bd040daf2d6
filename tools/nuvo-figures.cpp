// nuvo-figures: reads requests, one JSON object a line on standard input, in
// the form of nuvo-solve, solves each with the time-series model and plans
// its figures as the desktop does: the planner starts from that solve. It
// prints one line {"outcome": ..., "message": ..., "figures": [{"kind",
// "slug", "title", "caption", "svg"}, ...]} per request, the message being
// the solve's sentence as nuvo-solve prints it (empty when solved); the SVG
// is the light-theme document.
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
#include "engine/solve.h"
#include "engine/timed_solve.h"
#include "figures/plan.h"
#include "figures/planning_clock.h"
#include "figures/request.h"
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

// The outcome and figures of one request line, or why there are none.
tools::LineAnswer figures_line(std::string_view text) {
  const std::expected<nuvo::Request, std::string> request = tools::request_of_line(text);
  if (!request) return std::unexpected(request.error());
  const nuvo::Model& model = time_series::model();
  nuvo::GivenAnswer solved = nuvo::timed_solve(model, *request, &nuvo::planning_now);
  const std::string outcome = solved.answer.outcome;
  const std::string message = solved.answer.message;
  nuvo::Json figures = nuvo::Json::array();
  if (outcome == nuvo::kSolved) {
    if (const std::optional<nuvo::ReadFigureRequest> read = nuvo::read_figure_request(text))
      for (const nuvo::Figure& figure : nuvo::plan_figure(model, read->request, std::move(solved)))
        figures.push_back(figure_json(figure));
  }
  nuvo::Json line = nuvo::Json::object();
  line.add("outcome", nuvo::Json::string(outcome));
  line.add("message", nuvo::Json::string(message));
  line.add("figures", std::move(figures));
  return nuvo::json_text(line);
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
