#pragma once
// The desktop's road into the engine for a capability form. It talks to the
// engine as an outside caller would, through JSON text: the form becomes a
// request text, the request is solved, the answer record becomes an answer
// text, and that text is read into the answer the page shows.
//
// Runs on compute job threads and self-test workers, never on the UI thread.
// A defect of the engine (a panic) is not caught here.
#include <string>
#include <string_view>

#include "compute/answer_view_data.h"
#include "compute/figures.h"
#include "compute/form_model.h"
#include "data.h"
#include "pack/model.h"

namespace qorven {

struct ComputeResult {
  ComputedAnswer answer;
  std::string request_text;  // also the figure request
};

ComputeResult compute_answer(const ModelEntry& entry, const CapabilityForm& form);

// The answer text of a request text: read the request, solve it, record the
// solve for the figure planner (this thread's LastSolve) and write the answer
// record. A request that is not JSON gives an UNRECOGNIZED_FORMAT answer.
std::string answer_text(const nuvo::Model& model, std::string_view request_text);

// The accessor of a registered model's Model; an entry of no registered model
// is a defect and panics.
ModelAccessor model_accessor(const ModelEntry& entry);

}  // namespace qorven
