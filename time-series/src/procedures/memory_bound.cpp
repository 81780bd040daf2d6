#include "procedures/memory_bound.h"

#include <string>

#include "procedures/body_support.h"

namespace time_series {

std::int64_t max_pairwise_length() {
  constexpr std::uint64_t pairs = kWorkingMemoryBytes / sizeof(double);
  std::uint64_t n = 2;
  while ((n + 1) * n / 2 <= pairs) ++n;
  return static_cast<std::int64_t>(n);
}

namespace {

std::expected<void, nuvo::PyError> check_length_bound(std::string_view name, std::int64_t length,
                                                      std::int64_t max_length, std::string_view because) {
  if (length <= max_length) return {};
  return refuse(std::string(name) + " has " + std::to_string(length) + " values; this computation accepts at most " +
                std::to_string(max_length) + ", as more would " + std::string(because));
}

}  // namespace

std::expected<void, nuvo::PyError> check_memory_bound(std::string_view name, std::int64_t length,
                                                      std::int64_t max_length) {
  return check_length_bound(name, length, max_length, "need over 1 GB of memory");
}

std::expected<void, nuvo::PyError> check_time_bound(std::string_view name, std::int64_t length,
                                                    std::int64_t max_length) {
  return check_length_bound(name, length, max_length, "take minutes");
}

}  // namespace time_series
