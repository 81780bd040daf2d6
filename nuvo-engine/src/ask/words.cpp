/*
 * Reduces words to a form in which a question and other texts can be compared. Text is tokenized,
 * apostrophes are removed, stop words are dropped, and Greek letters and simple plurals are folded
 * by normalize_word. The remaining functions fill and order collections of such texts.
 */
#include "ask/words.h"

#include <algorithm>
#include <utility>

#include "ask/tokens.h"
#include "text.h"

namespace nuvo {

// The size in the type must match the list: a larger one would leave empty texts at the end and
// turn the empty word into a stop word. "whats" is the form met once apostrophes are removed.
const std::array<std::string_view, 110> stop_words = {
    "a",       "an",      "the",     "of",       "in",        "on",       "at",     "to",     "for",
    "and",     "or",      "is",      "are",      "was",       "were",     "be",     "been",   "by",
    "with",    "from",    "as",      "that",     "this",      "these",    "those",  "it",     "its",
    "what",    "which",   "who",     "whom",     "find",      "compute",  "calculate", "determine",
    "given",   "give",    "using",   "use",      "how",       "does",     "do",     "if",     "when",
    "where",   "there",   "then",    "than",     "into",      "per",      "has",    "have",   "had",
    "will",    "would",   "can",     "could",    "should",    "must",     "we",     "you",    "your",
    "our",     "i",       "me",      "my",       "they",      "their",    "he",     "she",    "his",
    "her",     "them",    "so",      "such",     "each",      "any",      "all",    "some",   "about",
    "after",   "before",  "over",    "under",    "between",   "through",  "during", "out",    "up",
    "down",    "off",     "not",     "no",       "only",      "also",     "very",   "just",   "please",
    "evaluate", "obtain", "get",     "whats",    "what's",    "let",      "suppose", "assume", "consider",
    "value",   "result",  "answer"};

// Compares bytes, so the word must already be lower-case.
bool is_stop_word(std::string_view word) {
  return std::ranges::any_of(stop_words, [word](std::string_view stop) {
    return stop.size() == word.size() && stop == word;
  });
}

std::string normalize_word(std::string_view word) {
  // Only a word that is the letter alone is replaced. Mu appears twice because the Greek letter
  // and the micro sign are different characters that look alike.
  static constexpr std::pair<std::string_view, std::string_view> greek[] = {
      {"σ", "sigma"}, {"μ", "mu"},    {"µ", "mu"},    {"λ", "lambda"}, {"α", "alpha"}, {"β", "beta"},
      {"ρ", "rho"},   {"θ", "theta"}, {"ω", "omega"}, {"δ", "delta"},  {"Δ", "delta"}, {"π", "pi"}};
  for (const auto& [letter, name] : greek) {
    if (word == letter) return std::string(name);
  }
  // Without this, "times" would lose its "s" and match "time".
  if (word == "times") return std::string(word);
  const std::size_t length = count_chars(word);
  if (length < 4) return std::string(word);
  // Tested before the plain "s", which would turn "velocities" into "velocitie" instead of
  // "velocity". "ties" is too short for this rule and becomes "tie" below.
  if (length > 4 && word.ends_with("ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
  // The excluded endings keep words such as "mass", "radius" and "axis" whole.
  if (word.ends_with('s') && !word.ends_with("ss") && !word.ends_with("us") && !word.ends_with("is")) {
    return std::string(word.substr(0, word.size() - 1));
  }
  return std::string(word);
}

std::vector<std::string> normalized_words(std::string_view text) {
  std::vector<std::string> words;
  for (const QuestionToken& token : tokenize_question(text)) {
    if (token.kind != TokenKind::Word) continue;
    std::string w = token.lower;
    std::erase(w, '\'');
    std::string normal = normalize_word(w);
    // Both forms are needed: "does" would pass as "doe" after normalising, and "values" is a stop
    // word only as "value".
    if (!is_stop_word(w) && !is_stop_word(normal)) words.push_back(std::move(normal));
    // A hyphenated word is kept whole and also added piece by piece, so "heat-transfer" can match
    // "heat" as well. Duplicates stay in the result.
    if (w.find('-') == std::string::npos) continue;
    std::size_t start = 0;
    while (start <= w.size()) {
      const std::size_t dash = std::min(w.find('-', start), w.size());
      const std::string_view piece = std::string_view(w).substr(start, dash - start);
      if (!piece.empty() && !is_stop_word(piece)) words.push_back(normalize_word(piece));
      // After the last piece this passes w.size(), which ends the loop.
      start = dash + 1;
    }
  }
  return words;
}

void insert_text(TextSet& set, std::string text) { set.insert(std::move(text)); }

void extend_text_set(TextSet& set, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) set.insert(text);
}

// Orders by bytes, so upper-case ASCII letters come before lower-case ones.
void sort_strings(std::vector<std::string>& texts) { std::ranges::stable_sort(texts); }

}  // namespace nuvo
