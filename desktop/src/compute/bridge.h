#pragma once
// The desktop's road into the engine for a capability form: the form becomes
// the engine's request, the request is solved on this thread, the solve is
// recorded for the figure planner (this thread's LastSolve), and the engine's
// answer is read into the answer the page shows.
//
// Runs on compute job threads and self-test workers, never on the UI thread.
// A defect of the engine (a panic) is not caught here.
#include <string>

#include "compute/answer_view_data.h"
#include "compute/figures.h"
#include "compute/form_model.h"
#include "data.h"
#include "pack/model.h"

namespace qorven {

struct ComputeResult {
  ComputedAnswer answer;
  std::string request_text;  // the figure request
};

ComputeResult compute_answer(const ModelEntry& entry, const CapabilityForm& form);

// The accessor of a registered model's Model; an entry of no registered model
// is a defect and panics.
ModelAccessor model_accessor(const ModelEntry& entry);

}  // namespace qorven
