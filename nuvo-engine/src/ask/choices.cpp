/*
 * Binds choice inputs from the question's wording and then turns the shared bound values into the
 * candidate's inputs and needs. read_choices has to run first, because close_open_inputs takes the
 * values out of state.bound and treats what is missing there as open. Both work on the same
 * ReadingState, which also receives notes on what could not be settled.
 */
#include "ask/choices.h"

#include <algorithm>

namespace nuvo {
namespace {

// The words occur, in order and next to each other, among the question words.
bool written_as_run(const std::vector<std::string>& words, const std::vector<std::string>& question) {
  if (words.empty() || words.size() > question.size()) return false;
  return !std::ranges::search(question, words).empty();
}

// The note for an optional input left open whose meaning uses a distinctive
// word of the question.
void note_unread_optional(ReadingState& state, const InputSpec& input, const TextSet& question, float threshold) {
  const WordWeights& weights = state.index.word_weights;
  if (question.empty() || weights.empty()) return;
  for (const std::string& word : normalized_words(input.meaning)) {
    if (is_one_of(word, LIST_NOUNS) || !question.contains(word)) continue;
    const auto weight = weights.find(word);
    // Written as a negated comparison so that a NaN weight or threshold also skips the word. The
    // first word that passes gives the single note for this input.
    if (weight == weights.end() || !(weight->second >= threshold)) continue;
    state.note("the question mentions '" + word + "' of the optional input " + input.symbol + ", which is not read");
    return;
  }
}

}  // namespace

void read_choices(ReadingState& state) {
  const std::vector<std::string> question = word_pieces(state.tokens);
  for (const InputSpec* input : next_open_choice_input(state.procedure, state.bound)) {
    const std::string* match = nullptr;
    std::size_t matches = 0;
    for (const std::string& choice : input->choices) {
      if (!written_as_run(text_words(choice), question)) continue;
      match = &choice;
      ++matches;
    }
    // Choices that contain one another count separately: with "open" and "half open" a question
    // writing "half open" matches both, so a note is made and nothing is bound.
    if (matches == 1)
      put_bound_value(state.bound, input->symbol, InputValue::text(*match));
    else if (matches > 1)
      state.note("several values of " + input->symbol + " are written");
  }
}

void close_open_inputs(ReadingState& state) {
  const TextSet question = question_word_set(state.tokens);
  const float threshold = rare_word_threshold(state.index);
  for (const InputSpec& input : state.procedure.inputs) {
    if (std::optional<InputValue> value = take_bound_value(state.bound, input.symbol))
      state.candidate.inputs.push_back({input.symbol, std::move(*value)});
    else if (input.required)
      state.candidate.needs.push_back(input.symbol);
    else if (input.type != "choice")
      note_unread_optional(state, input, question, threshold);
  }
}

}  // namespace nuvo
