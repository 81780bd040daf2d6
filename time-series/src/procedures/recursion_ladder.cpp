#include "procedures/recursion_ladder.h"

#include <cmath>
#include <charconv>
#include <limits>
#include <string>

#include "heap_budget.h"
#include "procedures/memory_bound.h"
#include "py/repr.h"

namespace time_series {

namespace {

std::string repr(double x) { return nuvo::py_repr(nuvo::make_float(x)); }

// The least power of ten no smaller than `bound` (positive), as a double;
// infinite past the doubles.
double power_of_ten_above(double bound) {
  if (!(bound <= std::numeric_limits<double>::max())) return kInfinity;
  int exponent = static_cast<int>(std::ceil(std::log10(bound)));
  const auto power = [&exponent] {
    const std::string text = "1e" + std::to_string(exponent);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  if (power() < bound) ++exponent;
  return power();
}

}  // namespace

std::vector<LooseOutput> loose_outputs(std::span<const BoundedOutput> outputs,
                                       std::initializer_list<std::string_view> names) {
  std::vector<LooseOutput> loose;
  auto name = names.begin();
  for (const BoundedOutput& out : outputs) {
    if (!name->empty() && own_value_lacking(std::span(&out, 1)) > 0.0) loose.push_back({*name, out.error, out.power});
    ++name;
  }
  return loose;
}

std::string loose_outputs_sentence(std::span<const LooseOutput> loose, double scale, std::string_view scale_of) {
  if (loose.empty()) return {};
  // Those on the data's scale in one clause, then each other in its own.
  constexpr std::string_view kNext = " and for ";
  std::string scaled, others;
  for (const LooseOutput& out : loose) {
    if (out.power == 1 && out.bound <= kTrustedError * scale) {
      scaled += (scaled.empty() ? "" : " and ") + std::string(out.name);
      continue;
    }
    const double within = power_of_ten_above(out.bound);
    others += std::string(kNext) + std::string(out.name) +
              (std::isfinite(within) ? " only to within " + repr(within) : " to no bound at all");
  }
  const std::string clauses =
      scaled.empty() ? others.substr(kNext.size())
                     : scaled + " only to 1e-12 of the largest magnitude of " + std::string(scale_of) + " (" +
                           repr(scale) + ")" + others;
  return "the work a request may take vouches for " + clauses + ", not to 12 digits of " +
         (loose.size() > 1 ? "their" : "its") + " own";
}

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
