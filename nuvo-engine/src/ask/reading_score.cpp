/*
 * Judges how well the question's wording fits the procedure and records each mismatch as a note in
 * the candidate's doubt list. judge_wording finds the asked output first, because the result
 * wording, the score and the head vocabulary depend on it. The other checks compare the question
 * with the index, with procedures sharing the input signature, and with the procedure's own words.
 * They communicate through the ReadingState, and most stop at their first finding, so one kind of
 * mismatch does not flood the list.
 */
#include "ask/reading_score.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "ask/asked_output.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

// Words of arithmetic: a question that asks for a computation of its own.
constexpr std::string_view ARITHMETIC_WORDS[] = {
    "divided",  "divide",   "ratio",  "times",   "plus",      "minus",      "multiplied", "multiply",
    "product",  "squared",  "square", "root",    "twice",     "double",     "triple",     "half",
    "adding",   "add",      "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent",  "percentage", "fraction", "proportion", "total", "combined"};
// Matched by substring search, so a one-character token counts when it is one of these four. The
// hyphen is absent and a minus sign written that way is not reported.
constexpr std::string_view ARITHMETIC_SYMBOLS = "/+*|";

void extend(TextSet& set, std::string_view text) { extend_text_set(set, normalized_words(text)); }

const OutputSpec* output_named(const Procedure& procedure, const std::optional<std::string>& symbol) {
  if (!symbol) return nullptr;
  for (const OutputSpec& output : procedure.outputs)
    if (output.symbol == *symbol) return &output;
  return nullptr;
}

// At least two characters, each an upper-case letter or a decimal digit.
bool is_abbreviation(std::string_view text) {
  // Characters are counted as code points, not bytes. "RMSE" and "R2" qualify; "Rm" and "F-test"
  // do not.
  const std::vector<char32_t> chars = collect_chars(text);
  return chars.size() >= 2 && std::ranges::all_of(chars, [](char32_t c) {
           return u_isupper(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c));
         });
}

// The asked output's modifiers that the question does not write.
void check_result_wording(ReadingState& state, const OutputSpec& target, const TextSet& question) {
  const auto tokens = tokenize_question(target.meaning);
  const std::vector<std::string> head = content_words(tokens, 0, tokens.size()).head;
  if (head.empty()) return;
  std::vector<std::string> pieces;
  // The last head word is left out because it names the quantity itself; the words before it say
  // which variant is meant. A head of "adjusted", "mean" gives only "adjusted" to check, and a
  // one-word head gives nothing.
  for (std::size_t i = 0; i + 1 < head.size(); ++i)
    for (std::string& piece : split_hyphen_pieces(head[i])) pieces.push_back(std::move(piece));
  if (const auto word = next_distinct_word(pieces, question))
    state.note("the result is the '" + *word + "' one, which the question does not say");
}

// The first token of the asked sentence that this capability does not know
// and that speaks of something specific.
std::optional<std::string> foreign_word(const ReadingState& state, float threshold) {
  const auto [start, end] = question_span(state.tokens);
  const std::string& key = state.procedure.key;
  for (std::size_t pos = start; pos < end; ++pos) {
    const QuestionToken& token = state.tokens[pos];
    if (token.kind == TokenKind::Symbol) {
      // The empty check is needed because searching for an empty text succeeds at position 0.
      if (!token.text.empty() && ARITHMETIC_SYMBOLS.find(token.text) != std::string_view::npos) return token.text;
      continue;
    }
    if (token.kind != TokenKind::Word) continue;
    // Tested on the text as written, since the lower-cased form used for the pieces has lost the
    // capitals.
    const bool abbreviation = is_abbreviation(token.text);
    for (std::string_view raw : split_pieces(token.lower, '-')) {
      const std::string piece = normalize_word(without_apostrophes(raw));
      // Words the capability's record holds are dropped before the other tests, so even an
      // abbreviation or an arithmetic word passes if the index knows it for this key.
      if (is_stop_word(piece) || count_chars(piece) < 2 || reader_knows_word(state.index, key, piece)) continue;
      const auto weight = state.index.word_weights.find(piece);
      // A word missing from the weights is ignored unless it is an abbreviation or arithmetic
      // word: it may be a typing slip or a word the index cannot judge. Otherwise its weight must
      // reach the threshold, which leaves common words alone.
      if (abbreviation || is_one_of(piece, ARITHMETIC_WORDS) ||
          (weight != state.index.word_weights.end() && weight->second >= threshold))
        return piece;
    }
  }
  return std::nullopt;
}

// The first capability sharing this one's input signature whose name lacks
// only words that the question does not write either.
void check_siblings(ReadingState& state, const TextSet& question) {
  const Procedure& self = state.procedure;
  // Two signatures are looked up, and the extra "*" pair marks the second as its own form of key.
  // A procedure found under both is listed once, and this one is left out of its own siblings.
  InputSignature all = input_signature(self.inputs, false);
  all.emplace_back("*", "all");
  std::vector<std::string> siblings;
  for (const InputSignature& signature : {input_signature(self.inputs, true), all}) {
    const auto found = state.index.signature_index.find(signature);
    if (found == state.index.signature_index.end()) continue;
    for (const std::string& key : found->second)
      if (key != self.key && std::ranges::find(siblings, key) == siblings.end()) siblings.push_back(key);
  }
  // Bounds the name comparisons; the siblings found first are kept.
  if (siblings.size() > 64) siblings.resize(64);
  const TextSet own = name_word_set(self.name);
  for (const std::string& key : siblings) {
    const auto sibling =
        std::ranges::find_if(state.model.procedures, [&key](const Procedure& p) { return p.key == key; });
    if (sibling == state.model.procedures.end()) continue;
    const TextSet theirs = name_word_set(sibling->name);
    std::vector<std::string> lacking;
    for (const std::string& word : own)
      if (!theirs.contains(word)) lacking.push_back(word);
    // If the other name holds all of this one's telling words, no word here can separate the two.
    // With own words "paired" and "sample" against "sample", the lacking word is "paired", and the
    // note is made only if the question does not contain it.
    if (lacking.empty()) continue;
    // Sorting makes the word quoted in the note independent of the order in which the set is
    // walked.
    sort_text_refs(lacking);
    if (std::ranges::none_of(lacking, [&question](const std::string& w) { return question.contains(w); })) {
      state.note("the question does not say '" + lacking.front() + "', which tells this capability from " +
                 sibling->name);
      return;
    }
  }
}

// The words of the asked part of the question.
ContentWords asked_words(const ReadingState& state) {
  // An empty phrase returns early, before the token at start is read.
  if (asked_phrase(state.tokens).empty()) return {};
  auto [start, end] = question_span(state.tokens);
  const QuestionToken& first = state.tokens[start];
  // A leading question verb is skipped so that it is not taken for part of the asked quantity.
  if (first.kind == TokenKind::Word && is_one_of(first.lower, QUESTION_VERBS)) ++start;
  return content_words(state.tokens, start, end);
}

// Words naming the capability for the asked head words.
TextSet head_vocabulary(const Procedure& procedure, const OutputSpec* target) {
  // Unlike the qualifier vocabulary, this one has the topic but no input meanings, so a head word
  // that occurs only in an input's meaning is still reported. Without a target, only the name,
  // topic and keywords count.
  TextSet words;
  extend(words, procedure.name);
  extend(words, procedure.topic);
  for (const std::string& keyword : procedure.keywords) extend(words, keyword);
  if (target != nullptr) {
    extend(words, target->meaning);
    add_symbol_pieces(words, target->symbol);
    // The whole symbol is added next to its pieces: "t_stat" can be matched as one word or by "t"
    // and "stat".
    insert_text(words, normalize_word(lower_text(target->symbol)));
  }
  return words;
}

// Words naming the capability for the asked qualifier words.
TextSet qualifier_vocabulary(const Procedure& procedure) {
  TextSet words;
  extend(words, procedure.name);
  for (const OutputSpec& output : procedure.outputs) {
    extend(words, output.meaning);
    insert_text(words, normalize_word(lower_text(output.symbol)));
  }
  for (const InputSpec& input : procedure.inputs) extend(words, input.meaning);
  for (const std::string& keyword : procedure.keywords) extend(words, keyword);
  return words;
}

// A hyphenated word is accepted when each of its telling pieces is a word of
// the vocabulary.
bool pieces_accepted(const std::string& word, const TextSet& vocabulary) {
  // A word without a hyphen has already failed the caller's own lookup, so splitting it would add
  // nothing.
  if (word.find('-') == std::string::npos) return false;
  return std::ranges::all_of(split_hyphen_pieces(word), [&vocabulary](const std::string& piece) {
    // Short pieces and stop words do not count against the word, so one made only of these, such
    // as "x-y", is accepted.
    return count_chars(piece) < 3 || is_stop_word_or_list_noun(piece) || vocabulary.contains(piece);
  });
}

void check_head_words(ReadingState& state, const std::vector<std::string>& head, const TextSet& vocabulary) {
  for (const std::string& raw : head) {
    const std::string word = normalize_word(raw);
    if (is_stop_word_or_list_noun(word)) continue;
    // Tested before the vocabulary, so a symbol such as "t" is noted even when the capability uses
    // it.
    if (count_chars(word) < 3) {
      state.note("the asked quantity is written as the symbol '" + word + "'");
      return;
    }
    if (!vocabulary.contains(word) && !pieces_accepted(word, vocabulary)) {
      state.note("the asked '" + word + "' is not a word of this capability");
      return;
    }
  }
}

void check_qualifier_words(ReadingState& state, const std::vector<std::string>& qualifier) {
  const TextSet vocabulary = qualifier_vocabulary(state.procedure);
  for (const std::string& word : qualifier) {
    for (const std::string& piece : split_hyphen_pieces(word)) {
      // Short pieces are not excused here, unlike in pieces_accepted; a piece passes only as a
      // stop word, a list noun or a vocabulary word.
      if (is_stop_word_or_list_noun(piece) || vocabulary.contains(piece)) continue;
      state.note("the question asks about a result of '" + piece + "', which this capability does not name");
      return;
    }
  }
}

}  // namespace

void judge_wording(ReadingState& state) {
  const Procedure& procedure = state.procedure;
  Candidate& candidate = state.candidate;
  const TextSet question = question_word_set(state.tokens);
  const float threshold = rare_word_threshold(state.index);

  candidate.target = find_asked_output(procedure, state.tokens);
  // The reading goes on without a target so that the remaining checks can still add their doubts,
  // but no reading score is set.
  if (!candidate.target) state.note("the question does not name a result this capability gives");
  const OutputSpec* target = output_named(procedure, candidate.target);

  if (target != nullptr) check_result_wording(state, *target, question);

  const bool indexed = std::ranges::any_of(state.index.capability_entries,
                                           [&procedure](const CapabilityEntry& e) { return e.key == procedure.key; });
  // Without a record in the index, reader_knows_word would answer false for each word and
  // foreign_word would report words that may well belong here.
  if (indexed) {
    if (const auto word = foreign_word(state, threshold))
      state.note("the question asks about '" + *word + "', which this capability does not mention");
  }

  check_siblings(state, question);

  const ContentWords asked = asked_words(state);
  if (asked.head.empty()) state.note("the question does not say which quantity it asks for");

  if (target != nullptr) {
    TextSet asked_set;
    for (const std::string& word : asked.head) add_content_word(asked_set, word);
    for (const std::string& word : asked.qualifier) add_content_word(asked_set, word);
    TextSet target_set = word_set(normalized_words(target->meaning));
    insert_text(target_set, normalize_word(lower_text(target->symbol)));
    const std::size_t shared = count_common_words(asked_set, target_set);
    // Two shared words give 2.0, or 3.5 when the target is the primary output. The bonus favours a
    // procedure whose main result is asked for over one that gives it on the side.
    candidate.reading_score = static_cast<float>(shared) + (target->symbol == procedure.primary ? 1.5f : 0.0f);
    for (const InputSpec& input : procedure.inputs) {
      // The input must share strictly more words than the output: with 1 shared by the output, an
      // input sharing 2 raises the doubt and one sharing 1 does not.
      if (count_common_words(asked_set, input_word_set(input)) > shared) {
        state.note("the asked quantity is the input " + input.symbol);
        break;
      }
    }
  }

  check_head_words(state, asked.head, head_vocabulary(procedure, target));
  check_qualifier_words(state, asked.qualifier);
}

}  // namespace nuvo
