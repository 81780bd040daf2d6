/*
 * Reads a question against one formula: it picks the asked quantity, matches the stated values to
 * the other quantities and lists what is still needed. Stated values are scored by dimension and
 * context words, and the resulting matrix goes to assign_values; values implied by the terms table
 * then fill inputs that are still open, and defaults excuse some of the rest. A failed target, an
 * excluded situation or an unplaced stated value ends the reading with no result. Weaker
 * mismatches are recorded as doubts on the candidate instead.
 */
#include "ask/read_formula.h"

#include <algorithm>
#include <cmath>

#include "ask/assignment.h"
#include "ask/terms_table.h"
#include "num/float_text.h"
#include "panic.h"

namespace nuvo {
namespace {

// Close enough that a near tie between two inputs leaves a value unplaced.
constexpr float kAssignRatio = 1.25f;

// Both the choice of target and the scoring of inputs compare against these normalised description
// words, so the words they are compared with must be normalised too.
TextSet meaning_words(const Quantity& quantity) { return word_set(normalized_words(quantity.desc)); }

bool label_names(const std::string& kind, const std::string& role, const Quantity& quantity) {
  return quantity.kind == kind && quantity.role == role;
}

// The meaning words and the words of every label that names the quantity.
TextSet naming_words(const Model& model, const Quantity& quantity) {
  TextSet words = meaning_words(quantity);
  for (const auto& [phrase, pair] : model.labels)
    if (label_names(pair.first, pair.second, quantity)) extend_text_set(words, normalized_words(phrase));
  return words;
}

// Gives null for a kind the table lacks, which callers must tell apart from a dimensionless kind.
// The pointer refers into the model.
const Dimension* kind_dimension(const Model& model, const std::string& kind) {
  const auto found = model.kinds.find(kind);
  return found == model.kinds.end() ? nullptr : &found->second.dims;
}

std::string spaced(std::string text) {
  std::ranges::replace(text, '_', ' ');
  return text;
}

// The quantity the label names; several are told apart by the words their
// meanings share with the asked words.
const Quantity* asked_quantity(const Relation& relation, const AskedLabel& label, const TextSet& asked) {
  // A label with the role "plain" accepts a quantity of its kind in whatever role; another role
  // must match exactly. The count in each pair stays 0 until more than one quantity has matched.
  std::vector<std::pair<std::size_t, const Quantity*>> named;
  for (const Quantity& quantity : relation.symbols)
    if (quantity.kind == label.kind && (label.role == "plain" || quantity.role == label.role))
      named.emplace_back(0, &quantity);
  if (named.empty()) return nullptr;
  if (named.size() == 1) return named.front().second;
  for (auto& [count, quantity] : named) count = count_common_words(meaning_words(*quantity), asked);
  std::ranges::stable_sort(named, std::greater{}, &std::pair<std::size_t, const Quantity*>::first);
  // The best match must share at least one word and be ahead of the second. Counts of 2 and 1 pick
  // the first quantity; 1 and 1, or 0 and 0, give no target and so no reading.
  if (named[0].first == 0 || named[0].first == named[1].first) return nullptr;
  return named.front().second;
}

// One row per stated quantity, one column per input: the context words'
// fit with the input's words, one more for the only input of its dimension.
ScoreMatrix score_matrix(const Model& model, const WordWeights& weights, std::span<const Quantity* const> inputs,
                         std::span<const StatedQuantity> stated) {
  // Rows and columns keep the order of stated and inputs, because read_formula uses the assigned
  // indexes to look up both. Without inputs or a kinds table the scores remain zero.
  ScoreMatrix scores(stated.size(), ScoreRow(inputs.size(), 0.0f));
  if (inputs.empty() || model.kinds.empty()) return scores;
  for (std::size_t r = 0; r < stated.size(); ++r) {
    const StatedQuantity& s = stated[r];
    const auto fits = [&](const Quantity* q) {
      const Dimension* dims = kind_dimension(model, q->kind);
      return dims != nullptr && *dims == s.dimension;
    };
    // Counted for each stated quantity, over the inputs with its dimension. If only one input is a
    // length, a stated length scores 1 there even when no context word matches; with two lengths,
    // the words alone must decide.
    const bool only_one = std::ranges::count_if(inputs, fits) == 1;
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      // An input of another dimension, or of a kind without an entry in the table, keeps the score
      // 0 whatever the words around the value say.
      if (!fits(inputs[c])) continue;
      scores[r][c] = weighted_overlap(s.context, naming_words(model, *inputs[c]), weights);
      if (only_one) scores[r][c] += 1.0f;
    }
  }
  return scores;
}

// An implied value as the value runtime writes a float: "nan" unless the
// element's value is a number within the range of doubles.
std::string implied_value_text(const Json& element) {
  const Json* value = element.find("value");
  double x = std::nan("");
  if (value != nullptr && value->is_number()) {
    if (const std::optional<double> read = value->number_as_double(); read && std::isfinite(*read)) x = *read;
  }
  return float_repr(x) + " " + member_text(element, "unit");
}

// Binds the first open input of each implied element's kind and role whose
// phrase the question writes.
void bind_implied(const Model& model, std::span<const Quantity* const> inputs, const FormulaQuestion& question,
                  BoundValues& bound) {
  // Elements are tried in table order, and each one binds at most one input. Inputs that already
  // have a value are passed over, so a stated value wins over an implied one, and an earlier
  // element over a later one.
  for (const Json& element : terms_elements(model.terms, "implied")) {
    if (!phrase_written(question.words, member_text(element, "phrase"))) continue;
    const Json* role_member = element.find("role");
    // A missing or non-text role is read as "plain". Here that is an exact role to match, unlike
    // in asked_quantity, where it accepts other roles.
    const std::string role = role_member != nullptr && role_member->is_string() ? role_member->as_string() : "plain";
    const std::string kind = member_text(element, "kind");
    const auto open = std::ranges::find_if(inputs, [&](const Quantity* q) {
      return label_names(kind, role, *q) && !bound.contains(q->symbol);
    });
    if (open != inputs.end()) put_bound_value(bound, (*open)->symbol, InputValue::text(implied_value_text(element)));
  }
}

// A default no longer applies as soon as the question states one of the situations in its unless
// list; the input is then reported as needed.
bool default_stands(const Quantity& quantity, const TextSet& tags) {
  return quantity.default_ &&
         std::ranges::none_of(quantity.default_->unless, [&tags](const std::string& s) { return tags.contains(s); });
}

// The first remaining asked word that neither the target's words nor the
// list nouns hold.
std::optional<std::string> foreign_asked_word(const Quantity& target, std::span<const std::string> remaining) {
  // The kind and role are split at underscores as well, so asking for a word that is part of the
  // kind raises no doubt even if the description leaves it out.
  TextSet target_words = meaning_words(target);
  for (const std::string& text : {target.kind, target.role})
    for (std::string_view piece : split_pieces(text, '_')) target_words.insert(normalize_word(piece));
  for (const std::string& word : remaining)
    if (!target_words.contains(word) && !is_one_of(word, LIST_NOUNS)) return word;
  return std::nullopt;
}

}  // namespace

std::optional<Candidate> read_formula(const Model& model, const WordWeights& weights, const Relation& relation,
                                      float score, const FormulaQuestion& question) {
  if (!question.label) panic("a formula capability is read only for a named asked quantity");
  Candidate candidate;
  candidate.key = relation.key;
  candidate.score = score;

  const Quantity* target = asked_quantity(relation, *question.label, question.asked);
  if (target == nullptr) return std::nullopt;
  candidate.target = target->symbol;

  // An unstated required situation only adds a doubt, since the question may have left it out; an
  // excluded one that is stated ends the reading below.
  for (const std::string& situation : relation.requires_)
    if (!question.tags.contains(situation))
      candidate.doubt.push_back("the situation '" + spaced(situation) + "' is not stated");
  if (std::ranges::any_of(relation.excludes, [&](const std::string& s) { return question.tags.contains(s); }))
    return std::nullopt;

  std::vector<const Quantity*> inputs;
  // The target is left out of the inputs, so no stated or implied value can be bound to the
  // quantity being asked for.
  for (const Quantity& quantity : relation.symbols)
    if (quantity.symbol != target->symbol) inputs.push_back(&quantity);

  const Assignment assignment =
      assign_values(score_matrix(model, weights, inputs, question.stated), kAssignRatio);
  // One stated quantity without a place is enough to reject the formula, rather than being counted
  // as unread.
  if (!assignment.open_rows.empty()) return std::nullopt;

  BoundValues bound;
  // Stated values are bound before bind_implied runs, because that function fills only symbols
  // without a value. The text keeps the number as typed, with its unit.
  for (const auto& [row, column] : assignment.pairs)
    put_bound_value(bound, inputs[column]->symbol, InputValue::text(question.stated[row].text));
  bind_implied(model, inputs, question, bound);

  for (const Quantity* input : inputs)
    if (!bound.contains(input->symbol) && !default_stands(*input, question.tags))
      candidate.needs.push_back(input->symbol);
  // Walking the relation's symbols puts the inputs in declaration order, whatever order they were
  // bound in.
  for (const Quantity& quantity : relation.symbols)
    if (std::optional<InputValue> value = take_bound_value(bound, quantity.symbol))
      candidate.inputs.push_back({quantity.symbol, std::move(*value)});

  candidate.unread = question.unread;
  candidate.doubt.insert(candidate.doubt.end(), question.notes.begin(), question.notes.end());
  if (const std::optional<std::string> word = foreign_asked_word(*target, question.remaining))
    candidate.doubt.push_back("the asked '" + *word + "' is not part of " + target->desc);
  return candidate;
}

}  // namespace nuvo
