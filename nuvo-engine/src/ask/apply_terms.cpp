/*
 * Analyses a question once and reads the result against the formula capabilities that the search
 * found. The steps share one FormulaQuestion and fill it in a fixed order: the words come first
 * because the wording and context steps look phrases up in them, the stated quantities come before
 * the kind tags derived from their dimensions, and both tag steps come before the role notes that
 * look at the tags. The asked label is chosen last and gates the reading: without it no hit is
 * read and the result holds notes only.
 */
#include "ask/apply_terms.h"

#include <algorithm>

#include "ask/read_formula.h"
#include "ask/terms_table.h"
#include "ask/unreadable_numbers.h"
#include "ask/values.h"
#include "ask/word_spans.h"
#include "panic.h"
#include "py/lookup.h"

namespace nuvo {
namespace {

// Counts hits of any sort, so a hit that is no formula capability uses up one of the 40 places.
constexpr std::size_t kHitLimit = 40;
// A one-word sign or refine phrase at least this long also matches a word
// that begins with it ("decrease" matches "decreased").
constexpr std::size_t kPrefixPhraseBytes = 6;

std::string unread_wording(const std::string& phrase) {
  return "the wording '" + phrase + "' is not read by this reader";
}

bool begins_some_word(std::span<const std::string> words, std::span<const std::string> phrase) {
  return phrase.size() == 1 && phrase.front().size() >= kPrefixPhraseBytes &&
         std::ranges::any_of(words, [&phrase](const std::string& w) { return w.starts_with(phrase.front()); });
}

// The unsupported phrases must be written in full, while a sign or refine phrase of one long word
// also counts when a question word merely begins with it. Notes are not deduplicated: a phrase
// listed under two of the keys gives two notes.
void note_unread_wordings(const Json& terms, FormulaQuestion& question) {
  for (const std::string& phrase : terms_phrases(terms, "unsupported"))
    if (phrase_written(question.words, phrase)) question.notes.push_back(unread_wording(phrase));
  for (const std::string_view key : {"sign", "refine"}) {
    for (const std::string& phrase : terms_phrases(terms, key)) {
      const std::vector<std::string> words = text_words(phrase);
      if (words_written(question.words, words) || begins_some_word(question.words, words))
        question.notes.push_back(unread_wording(phrase));
    }
  }
}

void add_context_tags(const Json& terms, FormulaQuestion& question) {
  for (const Json& element : terms_elements(terms, "context"))
    if (phrase_written(question.words, member_text(element, "phrase")))
      insert_text(question.tags, member_text(element, "tag"));
}

// The numbers the question states, with their units; a bracketed group is
// noted, the exponent of a power is no stated quantity, and a number written
// in a way this reader does not read is counted, not read in part.
void read_stated(std::span<const QuestionToken> tokens, FormulaQuestion& question) {
  std::vector<bool> unreadable(tokens.size(), false);
  question.unread = mark_unreadable_numbers(tokens, unreadable);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (unreadable[i]) continue;
    const QuestionToken& token = tokens[i];
    if (token.kind == TokenKind::Group) {
      question.notes.push_back("a list of values");
      continue;
    }
    if (token.kind != TokenKind::Number || (i > 0 && tokens[i - 1].text == "^")) continue;
    StatedQuantity stated{token.text, {}, {}};
    std::size_t covered = 0;
    if (const std::optional<UnitReading> unit = read_unit_after(tokens, i)) {
      stated.text += " " + unit->text;
      stated.dimension = unit->unit.dims;
      covered = unit->count;
    }
    stated.context = span_context_words(tokens, i, covered);
    question.stated.push_back(std::move(stated));
    // Steps over the unit's tokens so that a number inside the unit is not read as a further
    // quantity: with the number at 4 and a unit of 3 tokens, i becomes 7 and the loop goes on at
    // 8.
    i += covered;
  }
}

void add_kind_tags(const Model& model, FormulaQuestion& question) {
  const Json* kind_tags = model.terms.find("kind_tags");
  if (kind_tags == nullptr || !kind_tags->is_object()) return;
  for (const JsonMember& member : kind_tags->members()) {
    if (!member.value.is_string()) continue;
    const auto kind = model.kinds.find(member.key);
    // A number stated without a unit keeps the default dimension, so a kind of that dimension
    // would match any bare number; such kinds are passed over.
    if (kind == model.kinds.end() || kind->second.dims == Dimension{}) continue;
    if (std::ranges::any_of(question.stated, [&](const StatedQuantity& s) { return s.dimension == kind->second.dims; }))
      insert_text(question.tags, member.value.as_string());
  }
}

void note_role_defaults(const Json& terms, FormulaQuestion& question) {
  for (const Json& element : terms_elements(terms, "role_default_tags")) {
    const std::string tag = element.is_string() ? element.as_string() : std::string();
    if (question.tags.contains(tag)) question.notes.push_back("the wording sets which state a stated quantity belongs to");
  }
}

// The words that name the asked quantity, "how" first when the last question
// verb is "how".
std::vector<std::string> asked_list(std::span<const QuestionToken> tokens) {
  std::vector<std::string> asked;
  const std::size_t verb = question_span(tokens).first;
  // Put in front so that a label phrase beginning with "how" can be found as a run of the asked
  // words.
  if (verb < tokens.size() && tokens[verb].lower == "how") asked.emplace_back("how");
  for (const std::string& word : asked_phrase(tokens))
    for (std::string_view piece : split_pieces(word, '-'))
      if (!piece.empty()) asked.emplace_back(piece);
  return asked;
}

// The longest label phrase written as a run of the asked words; two equally
// long ones of another kind or role leave no label.
std::optional<AskedLabel> choose_label(const Model& model, std::span<const std::string> asked) {
  std::vector<const std::string*> phrases;
  for (const auto& entry : model.labels) phrases.push_back(&entry.first);
  // Gives the scan a fixed order. Of two equally long phrases with the same kind and role the
  // first in this order stays chosen, and its words are the ones read_asked_words removes.
  std::ranges::sort(phrases, [](const std::string* a, const std::string* b) { return *a < *b; });
  std::optional<AskedLabel> chosen;
  bool tie = false;
  for (const std::string* phrase : phrases) {
    std::vector<std::string> words = text_words(*phrase);
    const std::size_t best = chosen ? chosen->words.size() : 0;
    if (words.size() < best || !words_written(asked, words)) continue;
    const auto& [kind, role] = model.labels.at(*phrase);
    if (words.size() > best) {
      chosen = AskedLabel{kind, role, std::move(words)};
      // A longer phrase settles an earlier tie: two one-word labels of different kinds no longer
      // matter once a two-word label fits.
      tie = false;
    } else if (kind != chosen->kind || role != chosen->role) {
      tie = true;
    }
  }
  if (tie) return std::nullopt;
  return chosen;
}

void read_asked_words(const Model& model, std::span<const QuestionToken> tokens, FormulaQuestion& question) {
  const std::vector<std::string> asked = asked_list(tokens);
  for (const std::string& word : asked) {
    std::string form = normalize_word(word);
    if (!is_stop_word(form)) insert_text(question.asked, std::move(form));
  }
  // The label is looked for in the words as asked, not in their normalised forms, so its words are
  // normalised below before they are removed from the set. Asked "initial speed" with the label
  // "speed" leaves the form of "initial" in remaining.
  question.label = choose_label(model, asked);
  if (!question.label) return;
  TextSet remaining = question.asked;
  for (const std::string& word : question.label->words) remaining.erase(normalize_word(word));
  remaining.erase("how");
  question.remaining.assign(remaining.begin(), remaining.end());
  sort_strings(question.remaining);
}

}  // namespace

TermsReading apply_terms(const Model& model, const AskIndex& index, std::span<const QuestionToken> tokens,
                         std::span<const ScoredCapability> hits) {
  FormulaQuestion question;
  question.words = word_pieces(tokens);
  note_unread_wordings(model.terms, question);
  add_context_tags(model.terms, question);
  read_stated(tokens, question);
  add_kind_tags(model, question);
  note_role_defaults(model.terms, question);
  read_asked_words(model, tokens, question);

  TermsReading result;
  for (const auto& [position, score] : hits.first(std::min(hits.size(), kHitLimit))) {
    if (position >= index.capability_entries.size()) panic("a search hit names an entry of its own index");
    // Tested after the position check, so a hit outside the index panics even when the question
    // has no label.
    if (!question.label) continue;
    const Relation* relation = find_capability(model.relations, index.capability_entries[position].key);
    if (relation == nullptr) continue;
    if (std::optional<Candidate> reading = read_formula(model, index.word_weights, *relation, score, question))
      result.readings.push_back(std::move(*reading));
  }
  if (!question.label) question.notes.push_back("the asked quantity is not named");
  result.notes = std::move(question.notes);
  return result;
}

}  // namespace nuvo
