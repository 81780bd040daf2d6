#pragma once
// The short runs of words the capability readers look at instead of parsing
// sentences: word pieces, the phrase that starts at a token, the weighted
// words around a stated value and how well they fit a set of words, the asked
// part of a question, and the small set and map operations the readers share.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ask/tokens.h"
#include "ask/words.h"
#include "engine/input_value.h"

namespace nuvo {

// The words that open the asked part of a question.
inline constexpr std::string_view QUESTION_VERBS[] = {
    "how",     "what",    "find",     "give",     "which",     "state",    "obtain",
    "compute", "express", "predict", "estimate", "evaluate", "calculate", "determine"};

// Words that describe a stated value or list without naming a quantity.
inline constexpr std::string_view LIST_NOUNS[] = {
    "set",    "data",   "list",  "item",   "value",   "given",  "score",      "point",      "these",
    "those",  "above",  "below", "entry",  "group",   "sample", "number",     "series",     "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement"};

// A stop word or a list noun: a word that names no quantity.
bool is_stop_word_or_list_noun(std::string_view word);

// A normalised word to its weight; the question index holds one for all
// capabilities.
using WordWeights = std::unordered_map<std::string, float>;

// The input values a capability reader has bound so far, by input symbol.
using BoundValues = std::unordered_map<std::string, InputValue>;

// The phrase that starts at a position: its head words (at most 8) and the
// words of the qualifier that an "of", "in", "for", "about" or "around"
// after it opens (at most 6).
struct ContentWords {
  std::vector<std::string> head;
  std::vector<std::string> qualifier;
};

// One word near a stated value, with the weight of its distance.
struct ContextWord {
  std::string word;
  float weight;
};

// The pieces of a text between its separators, empty pieces included.
std::vector<std::string_view> split_pieces(std::string_view text, char separator);

// The text without its apostrophes.
std::string without_apostrophes(std::string_view text);

// True when the word is one of the texts, byte for byte.
bool is_one_of(std::string_view word, std::span<const std::string_view> table);

// The texts of the word tokens in order, split at "-" (empty pieces dropped),
// apostrophes removed.
std::vector<std::string> word_pieces(std::span<const QuestionToken> tokens);

// The word pieces of a free text (a meaning, a symbol, a phrase) after
// lower-casing it and reading "-" and "_" as blanks.
std::vector<std::string> text_words(std::string_view text);

// The phrase from `first` up to (not including) `end`: leading fillers,
// numbers, "'" and "%" are skipped before the first head word; any other
// token there gives an empty phrase.
ContentWords content_words(std::span<const QuestionToken> tokens, std::size_t first, std::size_t end);

// The normalised words around the tokens start .. start + extra: up to six
// words before (weights 1.0, 1.0, then 0.8), nearest first, then up to three
// after (1.5, then 0.5), nearest first; "and", a number, a bracket group or a
// clause mark ends each side. Stop words are dropped.
std::vector<ContextWord> span_context_words(std::span<const QuestionToken> tokens, std::size_t start,
                                            std::size_t extra);

// How well context words fit a word set: the sum of context weight x table
// weight (at least 0.5; 1.0 for a word the table lacks) over the words of the
// set, each counted at its first occurrence only.
float weighted_overlap(std::span<const ContextWord> context, const TextSet& words, const WordWeights& weights);

// (start, end): the last question verb (0 when none) and the first sentence
// end after it (the token count when none).
std::pair<std::size_t, std::size_t> question_span(std::span<const QuestionToken> tokens);

// The head words that name the asked quantity: after the last question verb,
// or, without one, from the first token unless it is an opener word.
std::vector<std::string> asked_phrase(std::span<const QuestionToken> tokens);

// The distinct texts of a list.
TextSet word_set(std::vector<std::string> words);

// The number of words of `a` that `b` holds.
std::size_t count_common_words(const TextSet& a, const TextSet& b);

// Binds a symbol, giving back the value it replaced.
std::optional<InputValue> put_bound_value(BoundValues& bound, const std::string& symbol, InputValue value);
// Removes a symbol's value and gives it back.
std::optional<InputValue> take_bound_value(BoundValues& bound, const std::string& symbol);

}  // namespace nuvo
