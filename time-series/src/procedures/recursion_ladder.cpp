#include "procedures/recursion_ladder.h"

#include <cmath>

#include "heap_budget.h"
#include "procedures/memory_bound.h"
#include "pympf.h"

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
    const double number_bytes = static_cast<double>(sizeof(nuvo::Mpf)) + 16.0 + 8.0 * std::ceil(static_cast<double>(bits) / 64.0);
    const double value_bytes = ladder.held_bytes + ladder.kept_numbers * number_bytes;
    const auto most = static_cast<std::int64_t>(static_cast<double>(kWorkingMemoryBytes - nuvo::kProgramResidentBytes) / value_bytes);
    NUVO_CHECK(check_memory_bound(ladder.series, ladder.values, most, at));
  }
  if (wide_work(ladder, bits) <= kMostWideWork) return {};
  const auto most = static_cast<std::int64_t>(kMostWideWork / step_work(ladder, bits));
  return check_time_bound(ladder.series, ladder.values, most, at);
}

long double as_long_double(const WideReal& v) {
  if (v.is_zero()) return 0.0L;
  // Where v's 53 bits are a normal double (2^-1022 <= |v| < 2^1023: no
  // rounding carries past the largest), its nearest double is the same
  // number, with no scaling to take: the bounds take some ten values a step.
  const int e = v.binary_exponent();
  if (e >= -1021 && e <= 1023) return v.nearest_double();
  long exponent = 0;
  const double fraction = v.nearest_fraction(&exponent);
  return std::ldexp(static_cast<long double>(fraction), static_cast<int>(exponent));
}

double bound_as_double(long double error) {
  double bound = static_cast<double>(error);
  if (static_cast<long double>(bound) < error) bound = std::nextafter(bound, kInfinity);
  return bound;
}

double wide_output_lacking(const BoundedOutput& out, const WideReal& v, long double error, long bits) {
  if (std::isfinite(error) && std::fabs(out.value) < std::numeric_limits<double>::min()) {
    // The room half the spacing leaves beside the double's distance from
    // v; none where v lies on a midpoint, which only more bits tell from it.
    const long double distance =
        std::fabs(as_long_double(v.minus(WideReal(out.value, std::numeric_limits<double>::digits))));
    const long double room = 0.5L * kSubnormalSpacing - distance;
    if (room <= 0.0L) return static_cast<double>(bits);
    if (error <= room) return -kInfinity;
    return static_cast<double>(std::log2(error / room)) + 1.0;
  }
  const double lacking = own_value_lacking(std::span(&out, 1));
  const bool noise = lacking > 0.0 && out.error >= std::fabs(out.value);
  return noise ? std::max(lacking, static_cast<double>(bits)) : lacking;
}

void WideRun::add(const WideReal& v, long double error, double trusted) {
  const BoundedOutput out{v.nearest_double(), bound_as_double(error), 1, trusted};
  values.push_back(out.value);
  lacking = std::max(lacking, wide_output_lacking(out, v, error, bits));
}

}  // namespace time_series
