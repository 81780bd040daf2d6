/*
 * Reads lists and texts out of a JSON terms table without failing on absent or mistyped members,
 * and tests whether a phrase stands in a question.
 */
#include "ask/terms_table.h"

#include <algorithm>

#include "ask/word_spans.h"

namespace nuvo {

std::span<const Json> terms_elements(const Json& terms, std::string_view key) {
  const Json* value = terms.find(key);
  if (value == nullptr || !value->is_array()) return {};
  // The span views elements held by the table, so the table must outlive it.
  return value->items();
}

std::vector<std::string> terms_phrases(const Json& terms, std::string_view key) {
  std::vector<std::string> phrases;
  for (const Json& element : terms_elements(terms, key))
    if (element.is_string()) phrases.push_back(element.as_string());
  return phrases;
}

std::string member_text(const Json& object, std::string_view key) {
  const Json* value = object.find(key);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

bool words_written(std::span<const std::string> question_words, std::span<const std::string> phrase_words) {
  if (phrase_words.empty()) return false;
  // The search needs an unbroken run: "free path" is found in "mean free path", "mean path" is
  // not.
  return !std::ranges::search(question_words, phrase_words).empty();
}

bool phrase_written(std::span<const std::string> question_words, std::string_view phrase) {
  return words_written(question_words, text_words(phrase));
}

}  // namespace nuvo
