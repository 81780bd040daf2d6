/*
 * Brings the words of a question and the texts of a capability's outputs to the same normalised
 * form, so that they can be compared for equality. Meanings are compared by their last head word,
 * symbols piece by piece. outputs_named_by and word_set_hits use the form they are given as it
 * stands, so it must be normalised already, as the results of asked_word_forms are.
 */
#include "ask/asked_words.h"

#include <algorithm>

#include "ask/tokens.h"
#include "ask/word_spans.h"
#include "panic.h"
#include "py/str_methods.h"

namespace nuvo {
namespace {

void add_form(std::vector<std::string>& forms, std::string_view word) {
  std::string form = normalize_word(word);
  // Tested after normalising, so a word whose form is a stop word or list noun is dropped too.
  // Repeated forms are kept.
  if (!is_stop_word_or_list_noun(form)) forms.push_back(std::move(form));
}

// The output's meaning names the form by its last head word.
bool meaning_names(const OutputSpec& output, std::string_view form) {
  const auto tokens = tokenize_question(output.meaning);
  const std::vector<std::string> head = content_words(tokens, 0, tokens.size()).head;
  // A meaning without a head word names nothing.
  return !head.empty() && normalize_word(head.back()) == form;
}

bool symbol_names(const OutputSpec& output, std::string_view form) {
  const std::string symbol = lower_text(output.symbol);
  // "Q_out" is named by the form of "q" and by that of "out".
  return std::ranges::any_of(split_pieces(symbol, '_'),
                             [form](std::string_view piece) { return normalize_word(piece) == form; });
}

}  // namespace

std::vector<std::string> asked_word_forms(std::span<const std::string> words) {
  std::vector<std::string> forms;
  for (const std::string& word : words) {
    add_form(forms, word);
    if (word.find('-') == std::string::npos) continue;
    for (std::string_view piece : split_pieces(word, '-'))
      if (!piece.empty()) add_form(forms, piece);
  }
  return forms;
}

std::vector<std::size_t> outputs_named_by(std::span<const OutputSpec> outputs, std::string_view form) {
  std::vector<std::size_t> named;
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (meaning_names(outputs[i], form) || symbol_names(outputs[i], form)) named.push_back(i);
  return named;
}

std::vector<std::pair<std::size_t, std::size_t>> word_set_hits(std::span<const std::size_t> positions,
                                                              std::span<const WordSetRecord> records,
                                                              std::string_view form,
                                                              std::span<const std::string> others) {
  std::vector<std::pair<std::size_t, std::size_t>> hits;
  for (std::size_t position : positions) {
    if (position >= records.size()) panic("a word-set position lies inside its record list");
    const WordSetRecord& record = records[position];
    // The form decides whether a record is a hit at all; others only adds to its count, so a hit
    // may have a count of 0. A form listed twice in others counts twice.
    if (!record.words.contains(std::string(form))) continue;
    const auto shared = std::ranges::count_if(others, [&record](const std::string& w) { return record.words.contains(w); });
    hits.emplace_back(static_cast<std::size_t>(shared), record.payload);
  }
  return hits;
}

}  // namespace nuvo
