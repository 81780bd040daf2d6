#pragma once
// Ordering the readings of a question, the test for a rival of the best
// complete reading, and the small lookups the pipeline uses around that
// decision.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/candidate.h"
#include "ask/index.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// Sorts stably: higher score first, equal scores by key in byte order.
// Scores are finite.
void rank_candidates(std::vector<Candidate>& candidates);

// Keeps, in order, the candidates whose key is the key of one of the
// entries (the formula capabilities, once a formula reading is complete).
void keep_listed_candidates(std::vector<Candidate>& candidates, std::span<const Relation> entries);

// The rivals of the best complete reading among the other complete readings
// (in ranked order): a reading within a factor 1.2 of the best score, or
// within a factor 2 when both readings ask for the same thing (the same
// target symbol, or targets whose meanings have the same head words).
std::vector<const Candidate*> find_rival(const Candidate& best, std::span<const Candidate* const> others,
                                         const Model& model);

// The normalised head words of the meaning of the candidate's target output;
// none for a formula capability, a procedure without outputs, no target, or a
// meaning without head words.
std::optional<std::vector<std::string>> target_meaning_words(std::span<const Procedure> procedures,
                                                             const Candidate& candidate);

struct NameKind {
  std::string name;
  std::string kind;  // "formula" or "procedure"; empty when no capability has the key
};

// A capability's display name and kind, formula capabilities first.
NameKind capability_name_kind(const Model& model, std::string_view key);

// The keys of the first `n` capabilities of a search, in order.
std::vector<std::string> candidate_names(std::span<const std::pair<std::size_t, float>> hits, std::size_t n,
                                         std::span<const CapabilityEntry> entries);

// The keys of readings, in order.
std::vector<std::string> candidate_keys(std::span<const Candidate* const> candidates);

// Removes the member "answer" of an object, moving the last member into its
// place, and gives its value; none when there is no such member.
std::optional<Json> take_answer_field(Json& object);

}  // namespace nuvo
