#pragma once
// The reader of a model's formula capabilities: the question is analysed once
// with the pack's terms table, labels and kinds (what it writes that this
// reader does not read, the situations it states, the quantities it states,
// the label of the quantity it asks for), then read against every formula
// capability among the capability search's hits.
#include <span>
#include <string>
#include <vector>

#include "ask/candidate.h"
#include "ask/index.h"
#include "ask/search.h"
#include "ask/tokens.h"
#include "pack/model.h"

namespace nuvo {

struct TermsReading {
  std::vector<Candidate> readings;  // one per formula capability read, in hit order
  std::vector<std::string> notes;   // short lower-case clauses, in the order made
};

// Reads the tokens against the formula capabilities among the first 40 hits
// (best first).
TermsReading apply_terms(const Model& model, const AskIndex& index, std::span<const QuestionToken> tokens,
                         std::span<const ScoredCapability> hits);

}  // namespace nuvo
