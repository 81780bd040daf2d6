#include "procedures/change_points/pair_cost.h"

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>

#include "procedures/change_points/segments.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

using Bounds = std::pair<std::int64_t, std::int64_t>;

struct BoundsHash {
  std::size_t operator()(const Bounds& b) const noexcept {
    const std::size_t h = std::hash<std::int64_t>{}(b.first);
    return h ^ (std::hash<std::int64_t>{}(b.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

PyValue arg_or_none(std::span<const PyValue> args, std::size_t i) {
  return i < args.size() ? args[i] : make_none();
}

}  // namespace

PyValue split_pair_cost(const PyValue& x) {
  // A hashed table keyed by the slice bounds: the runtime's dict finds a key
  // by scanning its entries, which over the O(n^2) segments of a search would
  // make the search O(n^4).
  std::unordered_map<Bounds, PyValue, BoundsHash> cache;
  return make_function([x, cache](std::span<const PyValue> args) mutable -> PyResult {
    const PyValue a = arg_or_none(args, 0);
    const PyValue b = arg_or_none(args, 1);
    NUVO_TRY(from, to_index(a));
    NUVO_TRY(to, to_index(b));
    const Bounds key{from, to};
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    NUVO_TRY(cost, slice_cost(x, a, b));
    cache.emplace(key, cost);
    return cost;
  });
}

}  // namespace time_series
