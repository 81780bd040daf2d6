#pragma once
// The desktop's road into the engine for a capability form: the form becomes
// the engine's request, the request is solved on this thread, and the
// engine's answer is read into the answer the page shows. A solved request
// is kept, with its solve, for the figure planner, which then need not solve
// it again nor read it from a text.
//
// Runs on compute job threads and self-test workers, never on the UI thread.
// A defect of the engine (a panic) is not caught here.
#include <optional>

#include "compute/answer_view_data.h"
#include "compute/figures.h"
#include "compute/form_model.h"
#include "data.h"
#include "pack/model.h"

namespace qorven {

struct ComputeResult {
  ComputedAnswer answer;
  std::optional<SolvedRequest> solved;  // when the answer is SOLVED
};

ComputeResult compute_answer(const ModelEntry& entry, const CapabilityForm& form);

// The accessor of a registered model's Model; an entry of no registered model
// is a defect and panics.
ModelAccessor model_accessor(const ModelEntry& entry);

}  // namespace qorven
