#include "compute/bridge.h"

#include <chrono>
#include <optional>
#include <utility>

#include "compute/request.h"
#include "engine/input_value.h"
#include "engine/timed_solve.h"
#include "figures/planning_clock.h"
#include "lib.h"
#include "panic.h"

namespace qorven {

ComputeResult compute_answer(const ModelEntry& entry, const CapabilityForm& form) {
  const nuvo::Model& model = model_accessor(entry)();
  const nuvo::Json request = request_object(form);
  const nuvo::Request engine = engine_request(form);

  // The shown time is the engine's: the solve and the record for the planner.
  const auto start = std::chrono::steady_clock::now();
  nuvo::GivenAnswer solved = nuvo::timed_solve(model, engine, &nuvo::planning_now);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

  ComputedAnswer answer = read_answer(solved.answer, form, elapsed.count(), entry);
  if (answer.solved) {
    set_last_solve(LastSolve{std::move(solved.answer), nuvo::figure_cache_key(request), solved.steps, solved.ms});
  } else {
    set_last_solve(std::nullopt);
  }
  return ComputeResult{std::move(answer), nuvo::json_text(request)};
}

ModelAccessor model_accessor(const ModelEntry& entry) {
  if (entry.id == "time_series") return &time_series::model;
  nuvo::panic("no model is registered under the id '" + std::string(entry.id) + "'");
}

}  // namespace qorven
