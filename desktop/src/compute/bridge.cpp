/*
 * Solves one form. compute_answer turns it into an engine request, times the solve and reads the
 * answer; if it was solved, the request's parts and the solve move into a SolvedRequest for the
 * figures.
 */
#include "compute/bridge.h"

#include <chrono>
#include <utility>

#include "compute/request.h"
#include "engine/timed_solve.h"
#include "figures/planning_clock.h"
#include "lib.h"
#include "panic.h"

namespace qorven {

ComputeResult compute_answer(const ModelEntry& entry, const CapabilityForm& form) {
  const nuvo::Model& model = model_accessor(entry)();
  nuvo::Request engine = engine_request(form);

  // The shown time is the engine's: the solve and the record for the planner.
  const auto start = std::chrono::steady_clock::now();
  nuvo::GivenAnswer solve = nuvo::timed_solve(model, engine, &nuvo::planning_now);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

  ComputeResult result{read_answer(solve.answer, form, elapsed.count(), entry), std::nullopt};
  // The moves come last, since timed_solve and read_answer still need the request and the solve.
  if (result.answer.solved)
    result.solved = SolvedRequest{
        nuvo::FigureRequest{std::move(engine.key), std::move(engine.inputs), std::move(engine.target), {}, {}},
        std::move(solve)};
  return result;
}

// Panics instead of returning null, so the result can be called at once.
ModelAccessor model_accessor(const ModelEntry& entry) {
  if (entry.id == "time_series") return &time_series::model;
  nuvo::panic("no model is registered under the id '" + std::string(entry.id) + "'");
}

}  // namespace qorven
