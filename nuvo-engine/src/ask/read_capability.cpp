/*
 * Runs the reading of one question against one procedure and supplies the word-set, type-group and
 * index lookups that the reading steps share. read_capability builds a ReadingState, passes it
 * through the steps in a fixed order and hands back the candidate they filled in. The steps
 * communicate through that state: consumed flags mark tokens already used, and bound values decide
 * which inputs still count as open. The lookups keep no state of their own.
 */
#include "ask/read_capability.h"

#include <algorithm>
#include <cmath>

#include "ask/choices.h"
#include "ask/named_values.h"
#include "ask/place_numbers.h"
#include "ask/reading_score.h"
#include "ask/unreadable_numbers.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

// The pointers refer to elements of procedure.inputs, so they stay valid only while the procedure
// is alive and its inputs are unchanged. The result is a snapshot: binding a value later does not
// remove its input from a list already returned.
std::vector<const InputSpec*> open_inputs(const Procedure& procedure, const BoundValues& bound,
                                          bool (*in_group)(std::string_view)) {
  std::vector<const InputSpec*> open;
  for (const InputSpec& input : procedure.inputs)
    if (in_group(input.type) && !bound.contains(input.symbol)) open.push_back(&input);
  return open;
}

bool is_choice_type(std::string_view type) { return type == "choice"; }

}  // namespace

// The state borrows the index, model, procedure and tokens, so all of them must outlive it. The
// flags start false, one for each token, so token positions index them directly.
ReadingState::ReadingState(const AskIndex& index_, const Model& model_, const Procedure& procedure_,
                           std::span<const QuestionToken> tokens_)
    : index(index_), model(model_), procedure(procedure_), tokens(tokens_), consumed(tokens_.size(), false) {
  candidate.key = procedure.key;
}

Candidate read_capability(const AskIndex& index, const Model& model, const Procedure& procedure,
                          std::span<const QuestionToken> tokens) {
  ReadingState state(index, model, procedure, tokens);
  // A number written in a way this reader does not read is a stated value
  // no input takes; no later step reads any of its tokens.
  state.candidate.unread += mark_unreadable_numbers(state.tokens, state.consumed);
  // The order matters because the steps share consumed and bound: what an earlier step takes is no
  // longer open to the later ones. The wording is judged last, when the values have been read.
  read_named_values(state);
  read_lists(state);
  place_numbers(state);
  read_choices(state);
  close_open_inputs(state);
  judge_wording(state);
  // The candidate is a member of a local object, so without the move it would be copied.
  return std::move(state.candidate);
}

void add_symbol_pieces(TextSet& set, std::string_view symbol) {
  const std::string lower = lower_text(symbol);
  // Doubled, leading or trailing underscores give empty pieces, which are skipped: "x__max" adds
  // the forms of "x" and "max".
  for (std::string_view piece : split_pieces(lower, '_'))
    if (!piece.empty()) set.insert(normalize_word(piece));
}

TextSet input_word_set(const InputSpec& input) { return meaning_word_set(input.meaning, input.symbol); }

TextSet meaning_word_set(std::string_view meaning, std::string_view symbol) {
  TextSet set = word_set(normalized_words(meaning));
  add_symbol_pieces(set, symbol);
  return set;
}

TextSet name_word_set(std::string_view text) {
  TextSet set;
  for (std::string& word : normalized_words(text))
    if (count_chars(word) >= 3 && !is_stop_word_or_list_noun(word)) set.insert(std::move(word));
  return set;
}

void add_content_word(TextSet& set, std::string_view word) {
  std::string form = normalize_word(word);
  if (!is_stop_word_or_list_noun(form)) set.insert(std::move(form));
}

std::vector<std::string> split_hyphen_pieces(std::string_view word) {
  std::vector<std::string> pieces;
  for (std::string_view piece : split_pieces(word, '-')) pieces.push_back(normalize_word(piece));
  return pieces;
}

std::optional<std::string> next_distinct_word(std::span<const std::string> words, const TextSet& excluded) {
  for (const std::string& word : words)
    if (count_chars(word) >= 3 && !is_stop_word_or_list_noun(word) && !excluded.contains(word)) return word;
  return std::nullopt;
}

bool reader_knows_word(const AskIndex& index, std::string_view key, const std::string& word) {
  for (const CapabilityEntry& entry : index.capability_entries) {
    if (entry.key != key) continue;
    // The first record with the key settles the answer; without such a record the word counts as
    // unknown.
    return std::ranges::any_of(entry.fields, [&word](const WordField& field) { return field.words.contains(word); });
  }
  return false;
}

void sort_text_refs(std::vector<std::string>& texts) { std::ranges::sort(texts); }

float rare_word_threshold(const AskIndex& index) {
  const float n = static_cast<float>(index.capability_entries.size());
  // With 150 records the threshold is ln(1 + 10), about 2.40. It grows with the index and is 0 for
  // an empty one.
  return std::log(1.0f + n / 15.0f);
}

TextSet question_word_set(std::span<const QuestionToken> tokens) {
  TextSet set;
  for (const std::string& piece : word_pieces(tokens)) set.insert(normalize_word(piece));
  return set;
}

bool kind_is_dimensionless(const Model& model, std::string_view kind) {
  const auto found = model.kinds.find(std::string(kind));
  if (found == model.kinds.end()) return true;
  // A zero numerator in each exponent means no dimension; a kind missing from the table has
  // already been answered as dimensionless above.
  return std::ranges::all_of(found->second.dims, [](const Exponent& e) { return e.num == 0; });
}

bool is_list_type(std::string_view type) { return type == "vector" || type == "matrix" || type == "edges"; }
// An input that declares no type is treated as a scalar.
bool is_scalar_type(std::string_view type) { return type == "number" || type == "integer" || type.empty(); }

std::vector<const InputSpec*> next_open_list_input(const Procedure& procedure, const BoundValues& bound) {
  return open_inputs(procedure, bound, is_list_type);
}
std::vector<const InputSpec*> next_open_scalar_input(const Procedure& procedure, const BoundValues& bound) {
  return open_inputs(procedure, bound, is_scalar_type);
}
std::vector<const InputSpec*> next_open_choice_input(const Procedure& procedure, const BoundValues& bound) {
  return open_inputs(procedure, bound, is_choice_type);
}

}  // namespace nuvo
