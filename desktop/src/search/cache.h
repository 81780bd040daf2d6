#pragma once
// The capability search as the search panel asks for it, every frame with the
// same query: one process-wide entry keeps the last query, limit and hits.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/hits.h"

namespace qorven {

// The one-entry cache. Its lock is held only to compare and copy.
class SearchCache {
 public:
  std::optional<std::vector<SearchHit>> find(std::string_view query, std::size_t limit) const;
  void store(std::string query, std::size_t limit, std::vector<SearchHit> hits);

 private:
  struct Entry {
    std::string query;
    std::size_t limit = 0;
    std::vector<SearchHit> hits;
  };
  mutable std::mutex mutex_;
  std::optional<Entry> entry_;
};

// A capability search: query and limit to the JSON text of its hits.
using CapabilitySearch = std::string (*)(std::string_view query, std::size_t limit);

// The sorted hits of a query, at most `limit`, through the cache. Leading
// white space is dropped; trailing white space stays part of the query and
// of the cache key. A blank query gives none and leaves the cache alone. The
// search runs outside the lock, so two simultaneous misses both search.
std::vector<SearchHit> cached_search(SearchCache& cache, CapabilitySearch search, std::string_view query,
                                     std::size_t limit);

// The capability search of the program's model behind the process's cache.
std::vector<SearchHit> search_with_cache(std::string_view query, std::size_t limit);

// The capability search of the program's model itself (no cache).
std::string model_search(std::string_view query, std::size_t limit);

}  // namespace qorven
