/*
 * Picks one output of a procedure by comparing normalised words of the question with the words of
 * each output's meaning and symbol. The asked phrase is tried first: its last usable word becomes
 * the head, and an output must hold that head to compete. If the phrase yields no head, the words
 * of the whole question clause are compared instead. The two roads do not chain: once a head is
 * found, its result stands, even when it is nothing. Equal best scores give no output on either
 * road.
 */
#include "ask/asked_output.h"

#include <algorithm>

#include "ask/asked_words.h"
#include "ask/word_spans.h"
#include "ask/words.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

// Stop words and the nouns that describe the stated data, not an output.
bool names_nothing(std::string_view word) { return is_stop_word(word) || is_one_of(word, LIST_NOUNS); }

// The stop-word test applies to the whole word before normalising; the pieces of a hyphenated word
// are added without it. The order of the question is kept because find_asked_output looks for the
// head from the back.
std::vector<std::string> asked_words(std::span<const QuestionToken> tokens) {
  std::vector<std::string> words;
  for (const std::string& word : asked_phrase(tokens)) {
    if (names_nothing(word)) continue;
    words.push_back(normalize_word(word));
    if (word.find('-') == std::string::npos) continue;
    std::size_t start = 0;
    while (start <= word.size()) {
      // The end of the word stands in for a missing hyphen: "cut-off" gives "cut" from 0 to 3,
      // then "off" from 4 to 7, and start = 8 ends the loop.
      const std::size_t dash = std::min(word.find('-', start), word.size());
      const std::string_view piece = std::string_view(word).substr(start, dash - start);
      if (!piece.empty()) words.push_back(normalize_word(piece));
      start = dash + 1;
    }
  }
  return words;
}

std::vector<std::string> symbol_pieces(std::string_view symbol) {
  const std::string lower = lower_text(symbol);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= lower.size()) {
    const std::size_t cut = std::min(lower.find('_', start), lower.size());
    if (cut > start) pieces.push_back(normalize_word(std::string_view(lower).substr(start, cut - start)));
    start = cut + 1;
  }
  return pieces;
}

// The words an output answers to on the asked-word road.
TextSet output_words(const OutputSpec& output) {
  TextSet words;
  extend_text_set(words, normalized_words(output.meaning));
  extend_text_set(words, symbol_pieces(output.symbol));
  insert_text(words, normalize_word(lower_text(output.symbol)));
  return words;
}

std::string last_head_word(std::string_view text) {
  const std::vector<QuestionToken> tokens = tokenize_question(text);
  const ContentWords phrase = content_words(tokens, 0, tokens.size());
  return phrase.head.empty() ? std::string() : normalize_word(phrase.head.back());
}

// The procedure's own output when its name ends in the asked head word.
std::optional<std::string> name_fallback(const Procedure& procedure, const std::string& head) {
  if (procedure.outputs.empty() || last_head_word(procedure.name) != head) return std::nullopt;
  const auto primary = std::ranges::find(procedure.outputs, procedure.primary, &OutputSpec::symbol);
  if (primary != procedure.outputs.end()) return primary->symbol;
  if (procedure.outputs.size() == 1) return procedure.outputs.front().symbol;
  return std::nullopt;
}

std::optional<std::string> by_asked_words(const Procedure& procedure, const std::vector<std::string>& words,
                                          const std::string& head) {
  const std::vector<OutputSpec>& outputs = procedure.outputs;
  // Outputs that the head names by their last head word or a symbol piece go first; if there are
  // none, all outputs compete, and a head anywhere in an output's words is enough.
  std::vector<std::size_t> candidates = outputs_named_by(outputs, head);
  if (candidates.empty()) {
    for (std::size_t i = 0; i < outputs.size(); ++i) candidates.push_back(i);
  }
  std::optional<std::size_t> best;
  std::size_t best_score = 0;
  bool tie = false;
  for (const std::size_t i : candidates) {
    const TextSet set = output_words(outputs[i]);
    if (!set.contains(head)) continue;
    // With the words "outlet" and "pressure", an output meaning "inlet pressure" scores 1 and one
    // meaning "outlet pressure" scores 2, so the second wins.
    const auto score = static_cast<std::size_t>(std::ranges::count_if(words, [&set](const std::string& w) { return set.contains(w); }));
    if (!best || score > best_score) {
      best = i;
      best_score = score;
      tie = false;
    } else if (score == best_score) {
      tie = true;
    }
  }
  // Reached when no output holds the head; a tie gives nothing without asking the procedure's
  // name.
  if (!best) return name_fallback(procedure, head);
  if (tie) return std::nullopt;
  return outputs[*best].symbol;
}

std::optional<std::string> by_clause(const Procedure& procedure, std::span<const QuestionToken> tokens) {
  const auto [start, end] = question_span(tokens);
  TextSet clause;
  for (std::size_t i = start; i < end; ++i) {
    if (tokens[i].kind != TokenKind::Word) continue;
    std::string w = tokens[i].lower;
    std::erase(w, '\'');
    std::string normal = normalize_word(w);
    if (!names_nothing(normal)) clause.insert(std::move(normal));
  }
  std::vector<std::pair<std::size_t, std::size_t>> overlaps;  // (overlap, output)
  for (std::size_t i = 0; i < procedure.outputs.size(); ++i) {
    const OutputSpec& output = procedure.outputs[i];
    TextSet words;
    extend_text_set(words, normalized_words(output.meaning));
    insert_text(words, normalize_word(lower_text(output.symbol)));
    overlaps.emplace_back(count_common_words(clause, words), i);
  }
  if (overlaps.empty()) return std::nullopt;
  // After sorting, a tie for the best overlap shows in the first two entries: 2, 1, 0 picks the
  // first, 2, 2, 1 picks nothing.
  std::ranges::stable_sort(overlaps, [](const auto& a, const auto& b) { return a.first > b.first; });
  if (overlaps[0].first == 0) return std::nullopt;
  if (overlaps.size() > 1 && overlaps[1].first == overlaps[0].first) return std::nullopt;
  return procedure.outputs[overlaps[0].second].symbol;
}

}  // namespace

std::optional<std::string> find_asked_output(const Procedure& procedure, std::span<const QuestionToken> tokens) {
  const std::vector<std::string> words = asked_words(tokens);
  if (!words.empty()) {
    std::optional<std::string> head;
    // A single word is the head even if it is one character long. Among several words the last one
    // longer than a character is taken, so "pressure", "p" gives "pressure".
    if (words.size() == 1) head = words.front();
    for (auto w = words.rbegin(); w != words.rend() && !head; ++w) {
      if (count_chars(*w) > 1) head = *w;
    }
    if (head) return by_asked_words(procedure, words, *head);
  }
  return by_clause(procedure, tokens);
}

}  // namespace nuvo
