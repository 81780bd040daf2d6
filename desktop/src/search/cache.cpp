/*
 * Answers a repeated capability query from the one kept entry and runs the search only when the
 * query or the limit differs. A query loses its leading white space, is checked for being blank
 * and is looked up; on a miss it is searched, parsed, cut to the limit and stored. A cache hit
 * thus skips both the search and the JSON parsing.
 */
#include "search/cache.h"

#include "ask/search.h"
#include "lib.h"
#include "text.h"

namespace qorven {
namespace {

// Leading white space only: the trailing part stays in the searched query.
std::string_view drop_leading_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (!nuvo::is_white_space(nuvo::decode_char(text, next))) break;
    // Moves on only once the decoded character proved to be white space, so the cut falls between
    // characters, not inside one.
    i = next;
  }
  return text.substr(i);
}

}  // namespace

std::optional<std::vector<SearchHit>> SearchCache::find(std::string_view query, std::size_t limit) const {
  const std::lock_guard lock(mutex_);
  if (!entry_ || entry_->query != query || entry_->limit != limit) return std::nullopt;
  return entry_->hits;
}

void SearchCache::store(std::string query, std::size_t limit, std::vector<SearchHit> hits) {
  const std::lock_guard lock(mutex_);
  entry_ = Entry{std::move(query), limit, std::move(hits)};
}

std::vector<SearchHit> cached_search(SearchCache& cache, CapabilitySearch search, std::string_view query,
                                     std::size_t limit) {
  const std::string_view searched = drop_leading_white_space(query);
  if (nuvo::trim_white_space(searched).empty()) return {};
  if (auto kept = cache.find(searched, limit)) return std::move(*kept);
  std::vector<SearchHit> hits = read_search_hits(search(searched, limit));
  // Cut before storing, so a later cache hit returns the same list as this miss.
  if (hits.size() > limit) hits.resize(limit);
  cache.store(std::string(searched), limit, hits);
  return hits;
}

std::string model_search(std::string_view query, std::size_t limit) {
  return nuvo::search_capabilities(time_series::model(), query, limit);
}

std::vector<SearchHit> search_with_cache(std::string_view query, std::size_t limit) {
  static SearchCache cache;
  return cached_search(cache, &model_search, query, limit);
}

}  // namespace qorven
