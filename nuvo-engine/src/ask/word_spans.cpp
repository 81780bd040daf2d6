/*
 * Picks short runs of words out of a token list and turns them into phrases, weighted context
 * words and word sets. The asked phrase comes from finding the last question verb and reading the
 * content words after it; the context of a value is read outwards from its tokens, and its fit to
 * a word set is then summed. The fixed word tables decide where a run starts, what it skips and
 * where it stops. Table lookups compare bytes, so they rely on the lower-case form of each token.
 */
#include "ask/word_spans.h"
#include "py/str_methods.h"

#include <algorithm>
#include <cmath>

namespace nuvo {
namespace {

// Skipped only before the first head word; once the head has begun, "value" or "total" is kept
// like other words.
constexpr std::string_view LEADING_FILLERS[] = {
    "a",      "is",     "an",       "be",       "are",       "was",       "the",        "its",
    "new",    "were",   "this",     "that",     "will",      "much",      "many",       "their",
    "these",  "would",  "value",    "exact",    "total",     "values",    "needed",     "required",
    "expected", "resulting", "numerical", "approximate", "corresponding"};

// Each of these must also be in CLAUSE_WORDS: that table stops the head at the preposition, and
// only then can it open the qualifier.
constexpr std::string_view QUALIFIER_PREPOSITIONS[] = {"of", "in", "for", "about", "around"};

constexpr std::string_view QUALIFIER_SKIP_WORDS[] = {"a",    "an",   "of",   "the",   "its",
                                                     "for",  "this", "each", "these", "their"};

constexpr std::string_view CLAUSE_WORDS[] = {
    "given",  "with",   "when",   "if",     "where",  "using",  "that",  "which",   "whose",  "assuming", "for",
    "from",   "of",     "in",     "at",     "to",     "by",     "on",    "after",   "before", "under",    "between",
    "while",  "as",     "than",   "and",    "or",     "is",     "are",   "was",     "were",   "be",       "will",
    "does",   "do",     "would",  "should", "can",    "could",  "must",  "has",     "have",   "had",      "about",
    "around", "over",   "across", "among",  "within", "per",    "versus", "vs",     "into",   "onto",     "through"};

// Without a question verb, a question that starts with one of these yields no asked phrase.
constexpr std::string_view OPENER_WORDS[] = {
    "verify", "check", "show",  "prove",  "decide", "test",  "confirm", "is",      "are",    "does",
    "do",     "can",   "will",  "would",  "should", "could", "if",      "given",   "suppose", "assume",
    "consider", "let", "use",   "using",  "with",   "for",   "in",      "a",       "an",     "there",
    "we",     "i",     "you",   "they",   "it",     "here",  "this",    "that",    "these",  "those",
    "imagine", "assess", "tell", "say",   "on",     "at",    "after",   "when",    "two",    "three"};

// A symbol's raw text occurs within the marks (a non-empty substring).
bool is_mark(const QuestionToken& token, std::string_view marks) {
  // The empty test matters because find locates an empty text in any string. A symbol "?!" would
  // match ".?!;" as a substring, while "..." would not.
  return token.kind == TokenKind::Symbol && !token.text.empty() && marks.find(token.text) != std::string_view::npos;
}
bool is_sentence_end(const QuestionToken& token) { return is_mark(token, ".?!;"); }
bool is_clause_mark(const QuestionToken& token) { return is_mark(token, ".?!;,"); }

// The non-empty pieces of a text between its hyphens.
std::vector<std::string_view> hyphen_pieces(std::string_view text) {
  // The pieces are views into `text`, so they are usable only while its owner lives.
  std::vector<std::string_view> pieces = split_pieces(text, '-');
  std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
  return pieces;
}

bool is_question_verb(const QuestionToken& token) {
  return token.kind == TokenKind::Word && is_one_of(token.lower, QUESTION_VERBS);
}

// A scan of context words ends at "and", at a number or bracket group, and at
// a clause mark.
bool ends_context(const QuestionToken& token) {
  if (token.kind == TokenKind::Word) return token.lower == "and";
  // Symbols other than clause marks do not end the context; the callers step over them without
  // counting them.
  if (token.kind != TokenKind::Symbol) return true;
  return is_clause_mark(token);
}

void add_context_pieces(std::vector<ContextWord>& out, const QuestionToken& token, float weight) {
  // Each piece of a hyphenated word gets the full weight of its token. The stop-word test runs on
  // the normalised form, so "values" is dropped as "value".
  for (std::string_view piece : hyphen_pieces(token.lower)) {
    std::string word = normalize_word(without_apostrophes(piece));
    if (!is_stop_word(word)) out.push_back({std::move(word), weight});
  }
}

}  // namespace

bool is_stop_word_or_list_noun(std::string_view word) { return is_stop_word(word) || is_one_of(word, LIST_NOUNS); }

std::string without_apostrophes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\'') out.push_back(c);
  return out;
}

// "a--b" gives "a", "" and "b", and an empty text gives one empty piece. The views point into
// `text`.
std::vector<std::string_view> split_pieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(begin));
      return pieces;
    }
    pieces.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

bool is_one_of(std::string_view word, std::span<const std::string_view> table) {
  return std::ranges::find(table, word) != table.end();
}

std::vector<std::string> word_pieces(std::span<const QuestionToken> tokens) {
  std::vector<std::string> pieces;
  for (const QuestionToken& token : tokens) {
    if (token.kind != TokenKind::Word) continue;
    for (std::string_view piece : hyphen_pieces(token.lower)) pieces.push_back(without_apostrophes(piece));
  }
  return pieces;
}

std::vector<std::string> text_words(std::string_view text) {
  std::string spaced = lower_text(text);
  // Done before tokenizing, so "flow_rate" comes out as "flow" and "rate".
  std::ranges::replace(spaced, '-', ' ');
  std::ranges::replace(spaced, '_', ' ');
  return word_pieces(tokenize_question(spaced));
}

// For "the total mass of the steel beam with", the fillers "the" and "total" are skipped, "mass"
// becomes the head, "of" ends it and opens the qualifier, "the" is skipped, and "steel" and "beam"
// are taken until "with" stops the scan.
ContentWords content_words(std::span<const QuestionToken> tokens, std::size_t first, std::size_t end) {
  end = std::min(end, tokens.size());
  ContentWords words;
  std::size_t pos = first;
  for (; pos < end; ++pos) {
    const QuestionToken& token = tokens[pos];
    if (token.kind != TokenKind::Word) {
      if (!words.head.empty()) break;
      if (token.kind == TokenKind::Number || token.text == "'" || token.text == "%") continue;
      return {};
    }
    std::string word = without_apostrophes(token.lower);
    if (words.head.empty()) {
      if (is_one_of(word, LEADING_FILLERS)) continue;
    } else if (is_one_of(word, CLAUSE_WORDS)) {
      break;
    }
    words.head.push_back(std::move(word));
    if (words.head.size() == 8) {
      // The break bypasses the loop's own increment, so this step moves to the token after the
      // eighth word, where a preposition can still open the qualifier.
      ++pos;
      break;
    }
  }
  if (pos >= end || !is_one_of(tokens[pos].lower, QUALIFIER_PREPOSITIONS)) return words;
  for (++pos; pos < end && words.qualifier.size() < 6; ++pos) {
    const QuestionToken& token = tokens[pos];
    if (token.kind != TokenKind::Word) break;
    std::string word = without_apostrophes(token.lower);
    // Must come before the clause test, since "of" and "for" are in both tables: "of the sum of
    // squares" gives "sum" and "squares".
    if (is_one_of(word, QUALIFIER_SKIP_WORDS)) continue;
    if (is_one_of(word, CLAUSE_WORDS)) break;
    words.qualifier.push_back(std::move(word));
  }
  return words;
}

// In "block of mass 3 kg moves", with start at "3" and extra 1 for "kg", the result is "mass" 1.0,
// "block" 0.8 and "move" 1.5. "of" is dropped but still uses up a place, which is why "block" gets
// the lower weight.
std::vector<ContextWord> span_context_words(std::span<const QuestionToken> tokens, std::size_t start,
                                            std::size_t extra) {
  std::vector<ContextWord> out;
  std::size_t seen = 0;
  // The decrement inside the condition makes `pos` the index of the token before, and lets the
  // unsigned count stop at 0 without wrapping.
  for (std::size_t pos = std::min(start, tokens.size()); pos-- > 0 && seen < 6;) {
    const QuestionToken& token = tokens[pos];
    if (ends_context(token)) break;
    if (token.kind != TokenKind::Word) continue;
    add_context_pieces(out, token, seen <= 1 ? 1.0f : 0.8f);
    ++seen;
  }
  seen = 0;
  for (std::size_t pos = start + extra + 1; pos < tokens.size() && seen < 3; ++pos) {
    const QuestionToken& token = tokens[pos];
    if (ends_context(token)) break;
    if (token.kind != TokenKind::Word) continue;
    add_context_pieces(out, token, seen == 0 ? 1.5f : 0.5f);
    ++seen;
  }
  return out;
}

float weighted_overlap(std::span<const ContextWord> context, const TextSet& words, const WordWeights& weights) {
  if (context.empty() || words.empty()) return 0.0f;
  TextSet counted;
  float sum = 0.0f;
  for (const ContextWord& entry : context) {
    // The first occurrence decides the weight: a word found at 1.0 before the value gains nothing
    // from a second one at 1.5 after it.
    if (!words.contains(entry.word) || counted.contains(entry.word)) continue;
    counted.insert(entry.word);
    float table = 1.0f;
    // A table weight of 0.2 or NaN counts as 0.5, so a context weight of 1.5 adds 0.75; a word
    // missing from the table adds the full 1.5.
    if (const auto found = weights.find(entry.word); found != weights.end())
      table = std::isnan(found->second) ? 0.5f : std::max(0.5f, found->second);
    sum += entry.weight * table;
  }
  return sum;
}

// A start of 0 can mean a verb at the first token or no verb at all; callers must test that token,
// and must not index it when there are no tokens.
std::pair<std::size_t, std::size_t> question_span(std::span<const QuestionToken> tokens) {
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < tokens.size(); ++pos)
    if (is_question_verb(tokens[pos])) start = pos;
  std::size_t end = tokens.size();
  for (std::size_t pos = start + 1; pos < tokens.size(); ++pos) {
    if (is_sentence_end(tokens[pos])) {
      end = pos;
      break;
    }
  }
  return {start, end};
}

std::vector<std::string> asked_phrase(std::span<const QuestionToken> tokens) {
  if (tokens.empty()) return {};
  const auto [start, end] = question_span(tokens);
  // For "What is the speed of the car?" this gives "speed": "is" and "the" are fillers and "of"
  // ends the head. The qualifier is not returned.
  if (is_question_verb(tokens[start])) return content_words(tokens, start + 1, end).head;
  const QuestionToken& first = tokens.front();
  if (first.kind != TokenKind::Word || is_one_of(first.lower, OPENER_WORDS)) return {};
  return content_words(tokens, 0, end).head;
}

TextSet word_set(std::vector<std::string> words) {
  TextSet set;
  for (std::string& word : words) set.insert(std::move(word));
  return set;
}

std::size_t count_common_words(const TextSet& a, const TextSet& b) {
  if (b.empty()) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(a, [&b](const std::string& word) { return b.contains(word); }));
}

std::optional<InputValue> put_bound_value(BoundValues& bound, const std::string& symbol, InputValue value) {
  // The old entry has to go first, because emplace leaves an existing key's value in place and the
  // new value would be lost.
  std::optional<InputValue> old = take_bound_value(bound, symbol);
  bound.emplace(symbol, std::move(value));
  return old;
}

std::optional<InputValue> take_bound_value(BoundValues& bound, const std::string& symbol) {
  auto found = bound.find(symbol);
  if (found == bound.end()) return std::nullopt;
  // Moved out before the erase, which destroys the map's element.
  InputValue value = std::move(found->second);
  bound.erase(found);
  return value;
}

}  // namespace nuvo
