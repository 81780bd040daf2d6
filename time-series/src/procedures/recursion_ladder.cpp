#include "procedures/recursion_ladder.h"

#include <cmath>
#include <string>

#include "heap_budget.h"
#include "procedures/memory_bound.h"

namespace time_series {

namespace {

// The bits of a number's limbs: what its arithmetic costs, and holds.
double limb_bits(long bits) { return 64.0 * std::ceil(static_cast<double>(bits) / 64.0); }

// Whether so many values of runs whose steps come to `work` keep within
// the budget.
bool within(std::int64_t values, double work) { return static_cast<double>(values) * work <= kMostWideWork; }

}  // namespace

double step_work(const StepCost& step, long bits) {
  const double wider = 1.0 + limb_bits(bits) / 2048.0;
  return step.fixed + step.growing * (step.divides ? wider * (1.0 + limb_bits(bits) / 1024.0) : wider);
}

bool within_work(const WideLadder& ladder, double spent, long bits) {
  return within(ladder.values, spent + step_work(ladder.step, bits));
}

std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, double spent, long bits) {
  const std::string at = "a working precision of " + std::to_string(bits) + " bits";
  if (ladder.kept_numbers > 0) {
    // A number of `bits` bits: its head, and its limbs in an allocation of
    // their own (with the allocator's 16 bytes). A run keeps its numbers as
    // WideReal, 8 bytes more a head for its exactness flag, which the held
    // bytes' measure leaves room for: 3,412,315 smoothed values of
    // 23-character texts at 128 bits peak at 877 MiB of the 1 GiB.
    const double number_bytes = static_cast<double>(sizeof(nuvo::Mpf)) + 16.0 + limb_bits(bits) / 8.0;
    const double value_bytes = ladder.held_bytes + ladder.kept_numbers * number_bytes;
    const auto most =
        static_cast<std::int64_t>(static_cast<double>(kWorkingMemoryBytes - nuvo::kProgramResidentBytes) / value_bytes);
    NUVO_CHECK(check_memory_bound(ladder.series, ladder.values, most, at));
  }
  const double work = spent + step_work(ladder.step, bits);
  if (within(ladder.values, work)) return {};
  // The quotient may round past the count the check accepts, either way.
  auto most = static_cast<std::int64_t>(kMostWideWork / work);
  while (!within(most, work)) --most;
  while (within(most + 1, work)) ++most;
  return check_time_bound(ladder.series, ladder.values, most, at);
}

}  // namespace time_series
