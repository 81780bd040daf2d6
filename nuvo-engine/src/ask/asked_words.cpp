#include "ask/asked_words.h"

#include <algorithm>

#include "ask/tokens.h"
#include "ask/word_spans.h"
#include "panic.h"

namespace nuvo {
namespace {

bool is_skipped_form(std::string_view form) { return is_stop_word(form) || is_one_of(form, LIST_NOUNS); }

void add_form(std::vector<std::string>& forms, std::string_view word) {
  std::string form = normalize_word(word);
  if (!is_skipped_form(form)) forms.push_back(std::move(form));
}

// The output's meaning names the form by its last head word.
bool meaning_names(const OutputSpec& output, std::string_view form) {
  const auto tokens = tokenize_question(output.meaning);
  const std::vector<std::string> head = content_words(tokens, 0, tokens.size()).head;
  return !head.empty() && normalize_word(head.back()) == form;
}

bool symbol_names(const OutputSpec& output, std::string_view form) {
  const std::string symbol = lower_text(output.symbol);
  std::size_t begin = 0;
  while (begin <= symbol.size()) {
    std::size_t end = symbol.find('_', begin);
    if (end == std::string::npos) end = symbol.size();
    if (normalize_word(std::string_view(symbol).substr(begin, end - begin)) == form) return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace

std::vector<std::string> asked_word_forms(std::span<const std::string> words) {
  std::vector<std::string> forms;
  for (const std::string& word : words) {
    add_form(forms, word);
    if (word.find('-') == std::string::npos) continue;
    std::size_t begin = 0;
    while (begin <= word.size()) {
      std::size_t end = word.find('-', begin);
      if (end == std::string::npos) end = word.size();
      if (end > begin) add_form(forms, std::string_view(word).substr(begin, end - begin));
      begin = end + 1;
    }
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
    if (!record.words.contains(std::string(form))) continue;
    const auto shared = std::ranges::count_if(others, [&record](const std::string& w) { return record.words.contains(w); });
    hits.emplace_back(static_cast<std::size_t>(shared), record.payload);
  }
  return hits;
}

}  // namespace nuvo
