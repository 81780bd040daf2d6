#pragma once
// The bounds on a computation's working memory and time: an input whose
// length would make it pass 1 GB, or take minutes, is refused before anything
// is allocated or computed.
#include <cstdint>
#include <expected>
#include <string_view>

#include "py/value.h"

namespace time_series {

inline constexpr std::uint64_t kWorkingMemoryBytes = std::uint64_t{1} << 30;

// The largest n whose n (n - 1) / 2 pairs of doubles fit in the bound.
std::int64_t max_pairwise_length();

// Refuses a `length` beyond `max_length` with one sentence naming the input,
// its length and the largest length accepted.
std::expected<void, nuvo::PyError> check_memory_bound(std::string_view name, std::int64_t length,
                                                      std::int64_t max_length);

// The same for a bound on time: "..., as more would take minutes".
std::expected<void, nuvo::PyError> check_time_bound(std::string_view name, std::int64_t length,
                                                    std::int64_t max_length);

}  // namespace time_series
