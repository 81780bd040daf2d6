#include "procedures/recursion_ladder.h"

#include <cmath>
#include <string>

#include "heap_budget.h"
#include "procedures/memory_bound.h"

namespace time_series {

namespace {

// A step's work at `bits`, in smoothing steps at 0 bits.
double step_work(const WideLadder& ladder, long bits) {
  const double wider = 1.0 + static_cast<double>(bits) / 2048.0;
  return ladder.divides ? ladder.weight * wider * (1.0 + static_cast<double>(bits) / 1024.0) : ladder.weight * wider;
}

}  // namespace

double wide_work(const WideLadder& ladder, long bits) {
  return static_cast<double>(ladder.values) * step_work(ladder, bits);
}

std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, long bits) {
  const std::string at = "a working precision of " + std::to_string(bits) + " bits";
  if (ladder.kept_numbers > 0) {
    // A number of `bits` bits: its head, and its limbs in an allocation of
    // their own (with the allocator's 16 bytes). A run keeps its numbers as
    // WideReal, 8 bytes more a head for its exactness flag, which the held
    // bytes' measure leaves room for: 3,412,315 smoothed values of
    // 23-character texts at 128 bits peak at 877 MiB of the 1 GiB.
    const double number_bytes =
        static_cast<double>(sizeof(nuvo::Mpf)) + 16.0 + 8.0 * std::ceil(static_cast<double>(bits) / 64.0);
    const double value_bytes = ladder.held_bytes + ladder.kept_numbers * number_bytes;
    const auto most =
        static_cast<std::int64_t>(static_cast<double>(kWorkingMemoryBytes - nuvo::kProgramResidentBytes) / value_bytes);
    NUVO_CHECK(check_memory_bound(ladder.series, ladder.values, most, at));
  }
  if (wide_work(ladder, bits) <= kMostWideWork) return {};
  const auto most = static_cast<std::int64_t>(kMostWideWork / step_work(ladder, bits));
  return check_time_bound(ladder.series, ladder.values, most, at);
}

}  // namespace time_series
