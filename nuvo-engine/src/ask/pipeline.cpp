/*
 * Turns a question into one JSON answer by trying two roads in turn. The question is checked for
 * length, split into tokens and trimmed to a core, which is first compared with the documented
 * forms of the model's index. If any form fits, the answer comes from the forms alone. Otherwise
 * the words of the core score the capabilities, the formula reader and the procedure reader turn
 * the question into candidates, and these are ranked, given doubts, filtered and handed to the
 * final decision. Refusals and ambiguities are returned as answers too, with an outcome code and a
 * message.
 */
#include "ask/pipeline.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "ask/answer_json.h"
#include "ask/apply_terms.h"
#include "ask/asked_output.h"
#include "ask/candidate.h"
#include "ask/forms.h"
#include "ask/index.h"
#include "ask/ranking.h"
#include "ask/read_capability.h"
#include "ask/word_spans.h"
#include "ask/words.h"
#include "py/lookup.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kFormMatchLimit = 16;
constexpr std::size_t kQueryWordLimit = 60;
// Counts scored capabilities looked at, not candidates made: an entry that is no procedure uses up
// one of the places.
constexpr std::size_t kReadLimit = 12;
constexpr std::size_t kTraceLimit = 8;
constexpr std::size_t kAlternativeLimit = 4;

// Spelled without apostrophes. Besides negations the list has words for leaving something out and
// for the direction of a turn; finding one puts a doubt on every candidate.
constexpr std::string_view kNegationWords[] = {
    "no",       "not",      "nor",       "cant",       "dont",          "isnt",           "wont",
    "omit",     "never",    "arent",     "except",     "ignore",        "rather",         "cannot",
    "doesnt",   "without",  "neither",   "instead",    "neglect",       "ignoring",       "shouldnt",
    "omitting", "excluding", "clockwise", "neglecting", "anticlockwise", "counterclockwise"};

// The form is a pointer into the index's forms, so a match must not outlive the index that ask
// holds.
struct FormMatch {
  const DocumentedForm* form;
  std::vector<NamedInput> values;
};

// The question is the documented question itself, token for token.
bool is_verbatim(const DocumentedForm& form, std::span<const QuestionToken> core) {
  // Compares the tokens' text and not their lower-cased form, and a different number of tokens is
  // never equal.
  return std::ranges::equal(form.tokens, core, [](const QuestionToken& a, const QuestionToken& b) { return a.text == b.text; });
}

// The "!" marks a form without a key, which lets form_answer leave it out of the alternatives.
// Forms without a key share a label when their outcomes are equal.
std::string form_label(const DocumentedForm& form) { return form.key.empty() ? "!" + form.outcome : form.key; }

// Values are compared by position, so the same inputs in another order do not agree. The key is
// not looked at here; form_answer compares labels for that.
bool agrees_with(const FormMatch& match, const FormMatch& first) {
  if (match.form->target != first.form->target || match.values.size() != first.values.size()) return false;
  for (std::size_t i = 0; i < match.values.size(); ++i) {
    if (match.values[i].name != first.values[i].name) return false;
    if (!json_equal(input_to_json(match.values[i].value), input_to_json(first.values[i].value))) return false;
  }
  return true;
}

Json with_member(Json answer, std::string key, Json value) {
  answer.add(std::move(key), std::move(value));
  return answer;
}

// The answer of a question that fits documented questions.
Json form_answer(const Model& model, const std::vector<FormMatch>& matches, std::span<const QuestionToken> tokens) {
  std::vector<std::string> labels;
  for (const FormMatch& match : matches) labels.push_back(form_label(*match.form));
  // Sorting has to come first because unique removes only neighbouring duplicates.
  std::ranges::sort(labels);
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  const FormMatch& first = matches.front();
  const bool agree = std::ranges::all_of(matches, [&first](const FormMatch& m) { return agrees_with(m, first); });
  // Several forms of one capability count as one reading as long as they give the same target and
  // values. One capability read with two different sets of values is still ambiguous.
  if (labels.size() == 1 && agree) {
    const DocumentedForm& form = *first.form;
    if (form.key.empty()) {
      // A form without a key may also lack an outcome, and the answer needs a code in any case.
      const std::string outcome = form.outcome.empty() ? "UNRECOGNIZED_FORMAT" : form.outcome;
      return with_member(ask_error_answer(outcome, "This documented question is not answered by the package: see "
                                                   "the capability's guide for what it computes."),
                         "reading", Json::string("form"));
    }
    Candidate reading;
    reading.key = form.key;
    reading.inputs = clone_named_inputs(first.values);
    reading.target = form.target;
    if (const Procedure* procedure = find_capability(model.procedures, form.key)) {
      // For a procedure the output is looked up in the words of the whole question and replaces
      // the form's own target. A key that is no procedure keeps the target of the form.
      reading.target = find_asked_output(*procedure, tokens);
    }
    return answer_json(model, reading, "form", {});
  }
  // Only labels that are capability keys can be offered as a choice, so the list is empty when all
  // the matches are forms without a key.
  std::vector<std::string> keys;
  for (const std::string& label : labels) {
    if (!label.starts_with('!')) keys.push_back(label);
  }
  Json answer = ask_error_answer("AMBIGUOUS",
                                 "This question matches documented questions of different capabilities, or reads "
                                 "its values differently: choose one.");
  answer.add("alternatives", Json::array(alternatives_json(model, keys)));
  answer.add("reading", Json::string("form"));
  return answer;
}

// ------------------------------------------------------------ trace

std::string quoted(std::string_view text) {
  // Escapes quotes, backslashes, line breaks and tabs, so that a text holding them stays on its
  // one trace line. Other characters pass unchanged.
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string quoted_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(texts[i]);
  }
  return out + "]";
}

std::string trace_line(const Candidate& c) {
  std::string line = c.key;
  // Measured in characters and not in bytes, so keys with multi-byte characters line up as well. A
  // key of 40 or more gets no padding.
  const std::size_t width = count_chars(c.key);
  if (width < 40) line.append(40 - width, ' ');
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, c.score, std::chars_format::fixed, 3).ptr;
  // Copied out before the buffer is used again for the unread count below.
  const std::string score(digits, end);
  line += " score ";
  // Right-aligns the score to seven places: 1.5 is written as "1.500" and gets two spaces before
  // it.
  if (score.size() < 7) line.append(7 - score.size(), ' ');
  line += score;
  line += c.complete() ? " complete true" : " complete false";
  line += " needs " + quoted_list(c.needs);
  const auto unread_end = std::to_chars(digits, digits + sizeof digits, c.unread).ptr;
  line += " unread " + std::string(digits, unread_end);
  line += " doubt " + quoted_list(c.doubt);
  line += " target ";
  line += c.target ? "Some(" + quoted(*c.target) + ")" : "None";
  return line + "\n";
}

void trace(const std::vector<Candidate>& candidates) {
  const char* flag = std::getenv("NUVO_ASK_DEBUG");
  // Only the exact value "1" turns the trace on. It shows the first candidates in their final
  // order, after ranking and filtering.
  if (flag == nullptr || std::string_view(flag) != "1") return;
  for (std::size_t i = 0; i < std::min(candidates.size(), kTraceLimit); ++i) {
    const std::string line = trace_line(candidates[i]);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

// ------------------------------------------------------------ word road

void add_negation_doubt(std::vector<Candidate>& candidates, std::span<const QuestionToken> tokens) {
  // The first negation word found adds one doubt to every candidate and ends the search, so a
  // question with several such words still gets a single doubt. This runs after rank_candidates
  // and so cannot change the order.
  for (const std::string& piece : word_pieces(tokens)) {
    if (!is_one_of(piece, kNegationWords)) continue;
    for (Candidate& c : candidates) {
      c.doubt.push_back("the word '" + piece + "' changes the meaning in a way this reader does not read");
    }
    return;
  }
}

// What the formula reader could not read, shown in parentheses when the
// question has no reading at all.
std::string notes_text(const std::vector<std::string>& notes) {
  return notes.empty() ? std::string() : " (" + join_texts(notes, "; ") + ")";
}

// Once a formula reading is complete, only formula readings stay in the
// running.
void restrict_to_formulas(const Model& model, std::vector<Candidate>& candidates) {
  // Completeness is what counts, not score: one complete formula reading removes even procedures
  // ranked above it. Without one the list stays as it is.
  const bool formula_complete = std::ranges::any_of(candidates, [&model](const Candidate& c) {
    return c.complete() && find_capability(model.relations, c.key) != nullptr;
  });
  if (formula_complete) keep_listed_candidates(candidates, model.relations);
}

// Expects the candidates in ranked order, because both the first one and the first complete one
// are taken by position.
Json decide(const Model& model, const AskIndex& index, const std::vector<Candidate>& candidates,
            const std::vector<ScoredCapability>& scored, const std::vector<std::string>& notes) {
  if (candidates.empty()) {
    Json answer = ask_error_answer("OUT_OF_SCOPE", "No capability of this model reads this question" +
                                                       notes_text(notes) +
                                                       ". Search the capabilities, or use a documented example.");
    // With no reading to offer, the alternatives come from the word scores instead, at most four
    // of them.
    const std::vector<std::string> closest =
        candidate_names(scored, std::min(kAlternativeLimit, scored.size()), index.capability_entries);
    answer.add("alternatives", Json::array(alternatives_json(model, closest)));
    return answer;
  }
  const Candidate& first = candidates.front();
  const auto best = std::ranges::find_if(candidates, [](const Candidate& c) { return c.complete(); });
  // Nothing is complete, so the top candidate is answered as it stands, with its needs. Other
  // readings of the same key are passed over, since they would offer the reader the same
  // capability again.
  if (best == candidates.end()) {
    std::vector<std::string> keys;
    for (std::size_t i = 1; i < candidates.size() && keys.size() < kAlternativeLimit; ++i) {
      if (candidates[i].key != first.key) keys.push_back(candidates[i].key);
    }
    return answer_json(model, first, "reader", alternatives_json(model, keys));
  }
  std::vector<const Candidate*> others;
  for (auto c = best + 1; c != candidates.end(); ++c) {
    if (c->complete()) others.push_back(&*c);
  }
  const std::vector<const Candidate*> rivals = find_rival(*best, others, model);
  if (rivals.empty()) {
    // The top candidate can be incomplete while a lower one is complete. The complete one wins
    // unless the top scores at least 1.5 times as much: 2.0 against 1.5 is below 2.25 and answers
    // the complete one, 2.0 against 1.0 is not below 1.5 and asks the user to choose.
    if (first.key == best->key || first.score < 1.5f * best->score) return answer_json(model, *best, "reader", {});
    Json answer = answer_json(model, first, "reader", alternatives_json(model, {best->key}));
    answer.set("outcome", Json::string("AMBIGUOUS"));
    take_answer_field(answer);
    answer.set("message", Json::string("This could be " + capability_name_kind(model, first.key).name + " or " +
                                       capability_name_kind(model, best->key).name + ": choose one."));
    return answer;
  }
  // The best reading goes first because the alternatives below are the keys after the first, while
  // the message names all of them.
  std::vector<const Candidate*> readings = {&*best};
  readings.insert(readings.end(), rivals.begin(), rivals.end());
  const std::vector<std::string> keys = candidate_keys(readings);
  Json answer = answer_json(model, *best, "reader",
                            alternatives_json(model, std::vector<std::string>(keys.begin() + 1, keys.end())));
  answer.set("outcome", Json::string("AMBIGUOUS"));
  take_answer_field(answer);
  answer.set("message", Json::string("This question can be read by several capabilities (" + join_texts(keys, ", ") +
                                     "): choose one."));
  return answer;
}

// Only the core is used for scoring, but the readers get all the tokens, because values and the
// asked output are looked for in the whole question.
Json word_answer(const Model& model, const AskIndex& index, std::span<const QuestionToken> tokens,
                 std::span<const QuestionToken> core) {
  const std::vector<ScoredCapability> scored = score_capabilities(index, query_words(core));
  if (scored.empty()) {
    return ask_error_answer("UNRECOGNIZED_FORMAT",
                            "No capability of this model matches these words. Search the capabilities or use one of "
                            "the documented examples.");
  }
  std::vector<Candidate> candidates;
  std::vector<std::string> notes;
  // A model without relations has nothing for the formula reader, so candidates and notes start
  // empty.
  if (!model.relations.empty()) {
    TermsReading terms = apply_terms(model, index, tokens, scored);
    candidates = std::move(terms.readings);
    notes = std::move(terms.notes);
  }
  const float top = scored.front().second;
  for (std::size_t i = 0; i < std::min(kReadLimit, scored.size()); ++i) {
    // Leaving the loop instead of skipping relies on scores in descending order. With a top score
    // of 5.0, entries below 1.5 are not read.
    if (scored[i].second < 0.3f * top) break;
    const Procedure* procedure = find_capability(model.procedures, index.capability_entries[scored[i].first].key);
    if (procedure == nullptr) continue;
    Candidate candidate = read_capability(index, model, *procedure, tokens);
    candidate.score = scored[i].second + candidate.reading_score;
    // Notes of the formula reader about the wording hold for the procedures too and become doubts.
    // The other notes are shown only when no candidate is left.
    for (const std::string& note : notes)
      if (note.starts_with("the wording")) candidate.doubt.push_back(note);
    candidates.push_back(std::move(candidate));
  }
  // Ranking comes before the doubts and the formula filter, and the trace comes last, so it shows
  // exactly the list that decide receives.
  rank_candidates(candidates);
  add_negation_doubt(candidates, tokens);
  restrict_to_formulas(model, candidates);
  trace(candidates);
  return decide(model, index, candidates, scored, notes);
}

}  // namespace

std::vector<std::vector<WordMatch>> query_words(std::span<const QuestionToken> core) {
  std::vector<std::vector<WordMatch>> groups;
  TextSet seen;
  for (const QuestionToken& token : core) {
    if (groups.size() == kQueryWordLimit) break;
    if (token.kind != TokenKind::Word) continue;
    // Works on a copy: the apostrophes go first, so "don't" is normalised as "dont". Stop words
    // and repeats are tested on the normalised word, so two spellings with one normal form count
    // once.
    std::string w = token.lower;
    std::erase(w, '\'');
    std::string word = normalize_word(w);
    if (word.empty() || is_stop_word(word) || seen.contains(word)) continue;
    // Has to happen before the word is moved into its group on the next line.
    seen.insert(word);
    groups.push_back({WordMatch{std::move(word), 1.0f}});
  }
  return groups;
}

Json ask(const Model& model, std::string_view question) {
  // Checked before any token is made, so an overlong text costs only a count. A leading byte order
  // mark does not use up the limit.
  if (count_chars(without_byte_order_mark(question)) > kQuestionCharLimit) {
    return ask_error_answer("INVALID_INPUT", "The question is longer than 2000 characters.");
  }
  const std::vector<QuestionToken> tokens = tokenize_question(question);
  if (tokens.size() >= kQuestionTokenLimit) return ask_error_answer("INVALID_INPUT", "The question is too long to read.");
  if (tokens.empty()) return ask_error_answer("UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples.");
  // Held until the answer is built: the matches and the scored entries refer to the index, and
  // this share keeps it alive even if the cache evicts it meanwhile.
  const std::shared_ptr<const AskIndex> index = ask_index(model);
  const auto [start, end] = trim_question(tokens);
  // A view into tokens, not a copy, so tokens must stay unchanged while it is in use.
  const std::span<const QuestionToken> core = std::span(tokens).subspan(start, end - start);

  std::vector<FormMatch> matches;
  for (const DocumentedForm& form : index->forms) {
    std::optional<std::vector<NamedInput>> values = read_form(form, core);
    if (!values) continue;
    matches.push_back({&form, std::move(*values)});
    // Tested after the match is added, so as many as 17 can be collected before the search stops.
    if (matches.size() > kFormMatchLimit) break;
  }
  // A documented question typed as documented is read as the pack documents
  // it, even where a form of another outcome also fits it with other values
  // (the pack documents a refused variant of an answered question as its own
  // key-less form).
  if (std::ranges::any_of(matches, [core](const FormMatch& m) { return is_verbatim(*m.form, core); })) {
    std::erase_if(matches, [core](const FormMatch& m) { return !is_verbatim(*m.form, core); });
  }
  if (!matches.empty()) return form_answer(model, matches, tokens);
  return word_answer(model, *index, tokens, core);
}

}  // namespace nuvo
