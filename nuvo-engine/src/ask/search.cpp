/*
 * Answers a typed query with a ranked JSON list of capabilities. The query is cut to 200
 * characters and 12 words, each remaining word is widened into a group of weighted vocabulary
 * matches, and the groups are scored against the fields of the index entries. Bonuses from
 * score_capabilities and then from search_capabilities reorder the hits before the caller's limit
 * is applied. Entries and name words are parallel lists in the index, so the position carried in a
 * hit addresses both.
 */
#include "ask/search.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ask/tokens.h"
#include "ask/words.h"
#include "json.h"
#include "py/lookup.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

// Caps both the matches kept for one word and the characters of a word that take part in the edit
// distance.
constexpr std::size_t kMatchLimit = 40;
constexpr std::size_t kQueryCharLimit = 200;
constexpr std::size_t kQueryWordLimit = 12;
constexpr std::size_t kSnippetCharLimit = 160;

// Levenshtein distance when it is at most `limit`, else limit + 1.
std::size_t bounded_distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b, std::size_t limit) {
  // One row of the distance table is updated in place; diagonal keeps the previous row's value at
  // j - 1, which the last write replaced.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t row_min = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      row_min = std::min(row_min, row[j]);
    }
    // The minimum of a row never falls from one row to the next, so once it passes the limit no
    // later cell can come back under it.
    if (row_min > limit) return limit + 1;
  }
  return row[b.size()];
}

std::vector<char32_t> first_chars(std::string_view text, std::size_t limit) {
  std::vector<char32_t> chars = collect_chars(text);
  if (chars.size() > limit) chars.resize(limit);
  return chars;
}

// A word without a weight counts as 0 and so adds nothing to a score.
float weight_of(const AskIndex& index, const std::string& word) {
  const auto found = index.word_weights.find(word);
  return found == index.word_weights.end() ? 0.0f : found->second;
}

void sort_scored(const AskIndex& index, std::vector<ScoredCapability>& scored) {
  std::ranges::stable_sort(scored, [&index](const ScoredCapability& a, const ScoredCapability& b) {
    if (a.second != b.second) return a.second > b.second;
    return index.capability_entries[a.first].key < index.capability_entries[b.first].key;
  });
}

// The text cut to 160 characters, with "…" when it was longer.
std::string snippet_text(std::string_view text) {
  const std::vector<char32_t> chars = collect_chars(text);
  if (chars.size() <= kSnippetCharLimit) return std::string(text);
  return chars_to_string(std::span(chars).first(kSnippetCharLimit)) + "\u2026";
}

// Quotes the first of the entry's texts that shares a normalized word with the matches, and falls
// back to the method when none does.
std::string snippet(const CapabilityEntry& entry, const TextSet& matched) {
  if (!matched.empty()) {
    for (const std::string& text : entry.texts) {
      const std::vector<std::string> words = normalized_words(text);
      if (std::ranges::any_of(words, [&matched](const std::string& w) { return matched.contains(w); })) {
        return snippet_text(text);
      }
    }
  }
  return snippet_text(entry.method);
}

Json rounded_score(float score) {
  const double x = std::round(static_cast<double>(score) * 1000.0) / 1000.0;
  return Json::real(x);
}

}  // namespace

std::vector<WordMatch> expand_word(const std::vector<std::string>& vocabulary, std::string_view word, bool open) {
  const std::vector<char32_t> w = collect_chars(word);
  // Counted in characters, not bytes, so the length thresholds below treat an accented letter as
  // one.
  const std::size_t n = w.size();
  const float prefix_weight = open ? 0.85f : 0.7f;
  const std::vector<char32_t> a = first_chars(word, kMatchLimit);
  const std::size_t limit = n < 7 ? 1 : 2;
  std::vector<WordMatch> matches;
  for (const std::string& v : vocabulary) {
    if (v == word) {
      matches.push_back({v, 1.0f});
      continue;
    }
    if (n < 2) continue;
    const bool prefix = v.size() > word.size() && v.starts_with(word);
    if (prefix && (n >= 3 || open)) {
      matches.push_back({v, prefix_weight});
      continue;
    }
    if (n < 4 || prefix) continue;
    const std::vector<char32_t> b = first_chars(v, kMatchLimit);
    // The distance is at least the difference in length, so a larger gap rules the word out
    // without filling the table.
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > limit) continue;
    const std::size_t d = bounded_distance(a, b, limit);
    // For example "presure" has seven characters, so the limit is 2; "pressure" is one insertion
    // away and gets 0.65.
    if (d <= limit) matches.push_back({v, d <= 1 ? 0.65f : 0.5f});
  }
  std::ranges::stable_sort(matches, [](const WordMatch& x, const WordMatch& y) {
    if (x.weight != y.weight) return x.weight > y.weight;
    return x.text < y.text;
  });
  if (matches.size() > kMatchLimit) matches.resize(kMatchLimit);
  return matches;
}

std::vector<ScoredCapability> score_capabilities(const AskIndex& index,
                                                 const std::vector<std::vector<WordMatch>>& groups) {
  std::vector<ScoredCapability> scored;
  if (index.capability_entries.empty() || groups.empty()) return scored;
  for (std::size_t c = 0; c < index.capability_entries.size(); ++c) {
    const CapabilityEntry& entry = index.capability_entries[c];
    float s = 0.0f;
    // A group adds only its single best product of field, match and word weight, so a query word
    // that expands to many vocabulary words is not counted repeatedly.
    for (const std::vector<WordMatch>& group : groups) {
      float best = 0.0f;
      for (const WordMatch& m : group) {
        for (const WordField& field : entry.fields) {
          if (field.words.contains(m.text)) best = std::max(best, field.weight * m.weight * weight_of(index, m.text));
        }
      }
      s += best;
    }
    // Only a positive word score makes a hit; the bonuses added later can raise a hit but cannot
    // bring in an absent entry.
    if (s > 0.0f) scored.push_back({c, s});
  }
  sort_scored(index, scored);
  TextSet exact;
  for (const std::vector<WordMatch>& group : groups) {
    for (const WordMatch& m : group) {
      // expand_word gives 1.0 only to identical words, so prefix and near matches earn no bonus
      // here.
      if (m.weight >= 1.0f) exact.insert(m.text);
    }
  }
  if (exact.empty()) return scored;
  for (ScoredCapability& hit : scored) {
    const NameWords& name = index.name_words[hit.first];
    if (name.weight <= 0.0f) continue;
    float shared = 0.0f;
    for (const std::string& word : name.words) {
      if (exact.contains(word)) shared += weight_of(index, word);
    }
    // With a name weight of 3 and matched name words weighing 1.5 together, the bonus is 4 * 1.5 /
    // 3 = 2.
    hit.second += 4.0f * shared / name.weight;
  }
  sort_scored(index, scored);
  return scored;
}

std::string search_capabilities(const Model& model, std::string_view query, std::size_t limit) {
  const std::shared_ptr<const AskIndex> index = ask_index(model);
  const std::vector<char32_t> chars = first_chars(query, kQueryCharLimit);
  const std::string q = chars_to_string(chars);
  // White space at the end means the last word is finished; otherwise it may still grow and is
  // expanded as open.
  const bool open_end = chars.empty() || !is_white_space(chars.back());

  std::vector<std::string> words;
  for (const QuestionToken& token : tokenize_question(q)) {
    if (token.kind != TokenKind::Word) continue;
    if (words.size() == kQueryWordLimit) break;
    std::string w = token.lower;
    std::erase(w, '\'');
    words.push_back(std::move(w));
  }
  std::vector<std::vector<WordMatch>> groups;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool open_last = open_end && i + 1 == words.size();
    // A stop word at the open end is kept, because it may be the start of a longer word, as "in"
    // is of "inertia".
    if (is_stop_word(w) && !open_last) continue;
    groups.push_back(expand_word(index->vocabulary, normalize_word(w), open_last));
    if (w.find('-') == std::string::npos) continue;
    std::size_t start = 0;
    while (start <= w.size()) {
      const std::size_t dash = std::min(w.find('-', start), w.size());
      const std::string_view piece = std::string_view(w).substr(start, dash - start);
      // A hyphenated word adds groups for its parts besides the one for the whole: "x-ray" also
      // searches "ray", while "x" is too short.
      if (piece.size() >= 2) groups.push_back(expand_word(index->vocabulary, normalize_word(piece), false));
      start = dash + 1;
    }
  }

  std::vector<ScoredCapability> scored = score_capabilities(*index, groups);
  std::unordered_map<std::string, float> best_match;
  TextSet matched;
  for (const std::vector<WordMatch>& group : groups) {
    for (const WordMatch& m : group) {
      float& best = best_match[m.text];
      best = std::max(best, m.weight);
      matched.insert(m.text);
    }
  }
  const std::string lq = lower_text(trim_white_space(q));
  std::string lq_key = lq;
  std::ranges::replace(lq_key, ' ', '_');
  for (ScoredCapability& hit : scored) {
    const CapabilityEntry& entry = index->capability_entries[hit.first];
    const NameWords& name = index->name_words[hit.first];
    if (!name.words.empty()) {
      float sum = 0.0f;
      for (const std::string& word : name.words) {
        const auto found = best_match.find(word);
        if (found != best_match.end()) sum += found->second;
      }
      // Unlike the earlier name bonus this one counts near matches and ignores word weights: a
      // two-word name matched at 1.0 and 0.7 gains 3 * 1.7 / 2 = 2.55.
      hit.second += 3.0f * sum / static_cast<float>(name.words.size());
    }
    if (lq.empty()) continue;
    // Spaces were turned into underscores, so "kinetic energy" equals the key "kinetic_energy"; a
    // full key match takes the place of the smaller name bonus.
    if (lq_key == lower_text(entry.key)) {
      hit.second += 10.0f;
    } else if (count_chars(lq) >= 3 && str_contains(lq, lower_text(entry.name))) {
      hit.second += 3.0f;
    }
  }
  sort_scored(*index, scored);

  Json hits = Json::array();
  for (std::size_t i = 0; i < std::min(limit, scored.size()); ++i) {
    const CapabilityEntry& entry = index->capability_entries[scored[i].first];
    Json hit = Json::object();
    hit.add("key", Json::string(entry.key));
    hit.add("name", Json::string(entry.name));
    hit.add("kind", Json::string(entry.kind));
    hit.add("topic", Json::string(entry.topic));
    hit.add("score", rounded_score(scored[i].second));
    hit.add("snippet", Json::string(snippet(entry, matched)));
    hits.push_back(std::move(hit));
  }
  return json_text(hits);
}

}  // namespace nuvo
