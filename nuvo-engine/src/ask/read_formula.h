#pragma once
// Reading a question against one formula capability: which of its
// quantities is asked for, which stated quantities are the values of which
// of its other quantities, which values the terms table implies, and which
// quantities are still needed. Gives no reading when the asked quantity
// cannot be pinned to one quantity, when the question states a situation the
// capability excludes, or when a stated quantity fits none of its quantities.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ask/candidate.h"
#include "ask/word_spans.h"
#include "ask/words.h"
#include "pack/model.h"
#include "units/exponent.h"

namespace nuvo {

// A number the question states, with the unit written after it.
struct StatedQuantity {
  std::string text;  // the number as typed, then a blank and the unit when one follows
  std::vector<ContextWord> context;
  Dimension dimension{};  // dimensionless without a unit
};

// The label that names the asked quantity.
struct AskedLabel {
  std::string kind;
  std::string role;
  std::vector<std::string> words;  // the words of its phrase
};

// What the question says as a whole, the same for every formula capability.
struct FormulaQuestion {
  std::vector<std::string> words;  // the word pieces of the tokens
  std::vector<std::string> notes;  // what the question writes that this reader does not read
  TextSet tags;                    // the situations the question states
  std::vector<StatedQuantity> stated;
  std::size_t unread = 0;  // stated numbers written in a way this reader does not read
  TextSet asked;  // the normalised asked words without stop words
  std::optional<AskedLabel> label;
  std::vector<std::string> remaining;  // asked words the label does not cover, sorted
};

// The reading of the question against the relation, scored with the search
// score of its hit; the question must have a label.
std::optional<Candidate> read_formula(const Model& model, const WordWeights& weights, const Relation& relation,
                                      float score, const FormulaQuestion& question);

}  // namespace nuvo
