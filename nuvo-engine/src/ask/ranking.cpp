/*
 * Orders readings by score and decides which of them come close enough to the best one to rival
 * it. The rival test looks at the two scores first and asks target_meaning_words for the meaning
 * of both targets only when the scores alone do not settle it. The remaining helpers turn keys and
 * search hits into names and take one member out of a JSON object. No state is kept between calls;
 * what changes is the vector or object the caller passes in.
 */
#include "ask/ranking.h"

#include <algorithm>

#include "ask/tokens.h"
#include "ask/word_spans.h"
#include "ask/words.h"
#include "panic.h"

namespace nuvo {
namespace {

// True when `a` ranks before `b`.
bool ranks_before(const Candidate& a, const Candidate& b) {
  // The key breaks ties, so two readings with equal scores get the same order whatever order they
  // arrived in.
  if (a.score != b.score) return a.score > b.score;
  return a.key < b.key;
}

// Both readings ask for the same thing.
bool readings_agree(const Candidate& a, const Candidate& b, std::span<const Procedure> procedures) {
  if (!a.target || !b.target) return false;
  if (*a.target == *b.target) return true;
  const auto words_a = target_meaning_words(procedures, a);
  const auto words_b = target_meaning_words(procedures, b);
  // The word lists are compared in order, so the same words in another order do not agree. A
  // missing list on either side means no agreement, even when both are missing.
  return words_a && words_b && *words_a == *words_b;
}

bool is_rival(const Candidate& best, const Candidate& other, std::span<const Procedure> procedures) {
  // With a best score of 3.0, a reading at 2.6 is a rival (1.2 * 2.6 = 3.12). One at 2.0 gives
  // only 2.4, so it needs readings_agree and then passes because 3.0 <= 4.0.
  if (best.score <= 1.2f * other.score) return true;
  return readings_agree(best, other, procedures) && best.score <= other.score + other.score;
}

}  // namespace

void rank_candidates(std::vector<Candidate>& candidates) {
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    // Insertion step: the strict comparison stops at an equal neighbour, which is what keeps the
    // sort stable.
    for (std::size_t j = i; j > 0 && ranks_before(candidates[j], candidates[j - 1]); --j)
      std::swap(candidates[j], candidates[j - 1]);
  }
}

void keep_listed_candidates(std::vector<Candidate>& candidates, std::span<const Relation> entries) {
  std::erase_if(candidates, [entries](const Candidate& candidate) {
    return std::ranges::none_of(entries, [&candidate](const Relation& entry) { return entry.key == candidate.key; });
  });
}

std::vector<const Candidate*> find_rival(const Candidate& best, std::span<const Candidate* const> others,
                                         const Model& model) {
  std::vector<const Candidate*> rivals;
  for (const Candidate* other : others)
    if (is_rival(best, *other, model.procedures)) rivals.push_back(other);
  return rivals;
}

std::optional<std::vector<std::string>> target_meaning_words(std::span<const Procedure> procedures,
                                                             const Candidate& candidate) {
  const auto procedure =
      std::ranges::find_if(procedures, [&candidate](const Procedure& p) { return p.key == candidate.key; });
  if (procedure == procedures.end() || procedure->outputs.empty() || !candidate.target) return std::nullopt;
  const auto output = std::ranges::find_if(
      procedure->outputs, [&candidate](const OutputSpec& o) { return o.symbol == *candidate.target; });
  if (output == procedure->outputs.end()) return std::nullopt;
  const auto tokens = tokenize_question(output->meaning);
  std::vector<std::string> words = content_words(tokens, 0, tokens.size()).head;
  if (words.empty()) return std::nullopt;
  for (std::string& word : words) word = normalize_word(word);
  return words;
}

NameKind capability_name_kind(const Model& model, std::string_view key) {
  for (const Relation& relation : model.relations)
    if (relation.key == key) return {relation.name, "formula"};
  for (const Procedure& procedure : model.procedures)
    if (procedure.key == key) return {procedure.name, "procedure"};
  return {};
}

std::vector<std::string> candidate_names(std::span<const std::pair<std::size_t, float>> hits, std::size_t n,
                                         std::span<const CapabilityEntry> entries) {
  std::vector<std::string> names;
  // The count is clamped because taking more elements than a span holds is undefined.
  for (const auto& [position, score] : hits.first(std::min(n, hits.size()))) {
    if (position >= entries.size()) panic("a search hit names an entry of its own index");
    names.push_back(entries[position].key);
  }
  return names;
}

std::vector<std::string> candidate_keys(std::span<const Candidate* const> candidates) {
  std::vector<std::string> keys;
  for (const Candidate* candidate : candidates) keys.push_back(candidate->key);
  return keys;
}

std::optional<Json> take_answer_field(Json& object) {
  if (!object.is_object()) return std::nullopt;
  JsonObject& members = object.members();
  const auto found = std::ranges::find_if(members, [](const JsonMember& m) { return m.key == "answer"; });
  if (found == members.end()) return std::nullopt;
  Json value = std::move(found->value);
  // A last member is only popped, which avoids moving it onto itself. Otherwise the members after
  // the call are in a different order.
  if (found != members.end() - 1) *found = std::move(members.back());
  members.pop_back();
  return value;
}

}  // namespace nuvo
