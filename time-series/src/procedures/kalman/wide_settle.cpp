#include "procedures/kalman/wide_settle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "procedures/memory_bound.h"

namespace time_series {

nuvo::Mpf wide_number(long bits, double v) {
  nuvo::Mpf x(bits);
  mpfr_set_d(x.get(), v, MPFR_RNDN);
  return x;
}

bool WideOutputs::rounds_within(mpfr_srcptr v) {
  // v less and plus the margin, each rounded outwards.
  mpfr_sub(low_.get(), v, margin_.get(), MPFR_RNDD);
  mpfr_add(high_.get(), v, margin_.get(), MPFR_RNDU);
  return mpfr_get_d(low_.get(), MPFR_RNDN) == mpfr_get_d(high_.get(), MPFR_RNDN);
}

void WideOutputs::add(mpfr_srcptr v) {
  values_.push_back(mpfr_get_d(v, MPFR_RNDN));
  if (!decides_ || !decided_) return;
  // The margin 2^(64 + lost - bits) of |v|.
  mpfr_mul_2si(margin_.get(), v, 64 + lost_ - bits_, MPFR_RNDN);
  mpfr_abs(margin_.get(), margin_.get(), MPFR_RNDN);
  decided_ = rounds_within(v);
}

void WideOutputs::add(mpfr_srcptr v, long double error) {
  values_.push_back(mpfr_get_d(v, MPFR_RNDN));
  if (!decides_ || !decided_) return;
  if (!std::isfinite(error)) {
    decided_ = false;
    return;
  }
  mpfr_set_ld(margin_.get(), error, MPFR_RNDU);
  decided_ = rounds_within(v);
}

std::expected<std::vector<double>, WideWorkPassed> settle_wide(std::size_t measurements, long bits,
                                                               const std::function<WideOutputs(long, bool)>& run) {
  constexpr long kMostBits = 4096;
  // Bits times measurements over all runs: a million measurements at 1,024
  // bits, some seconds.
  constexpr double kMostWork = 0x1p30;
  const auto n = static_cast<double>(measurements);
  bits = std::min(bits, kMostBits);
  long bits_run = 0;  // over all runs, the one about to start included
  const auto passes_work = [&] {
    bits_run += bits;
    return static_cast<double>(bits_run) * n > kMostWork;
  };
  // The run at `at` bits would pass the work, `total` bits over all runs.
  const auto passed = [](long at, long total) {
    return std::unexpected(WideWorkPassed{at, static_cast<std::int64_t>(kMostWork / static_cast<double>(total))});
  };
  if (passes_work()) return passed(bits, bits_run);
  // One run settles nothing: where the second would pass the work, the
  // first does not start either (the sentence is the second's).
  const long second_bits = std::min(2 * bits, kMostBits);
  if (bits < kMostBits && static_cast<double>(bits_run + second_bits) * n > kMostWork)
    return passed(second_bits, bits_run + second_bits);
  std::vector<double> outputs = run(bits, false).values();
  // Whether the last two runs gave the same finite doubles, the wider at
  // kTieBits or more: an output it leaves undecided then lies within its
  // margin (2^-192 of itself) or its bound of a midpoint, which two runs
  // that far apart in precision have both kept to the same side.
  constexpr long kTieBits = 256;
  bool agreed = false;
  while (bits < kMostBits) {
    bits = std::min(2 * bits, kMostBits);
    // Where a wider run would pass the work, a tie is answered, not refused.
    if (passes_work()) {
      if (agreed) break;
      return passed(bits, bits_run);
    }
    const WideOutputs wider = run(bits, true);
    // Past the float range two runs agree on nothing: a cancellation deeper
    // than their bits can leave an infinity in both.
    const bool same =
        wider.values() == outputs && std::ranges::all_of(outputs, [](double v) { return std::isfinite(v); });
    agreed = same && bits >= kTieBits;
    outputs = wider.values();
    if (same && wider.decided()) break;
  }
  return outputs;
}

std::expected<void, nuvo::PyError> check_wide_work(std::string_view name, std::size_t measurements,
                                                   const WideWorkPassed& passed) {
  return check_time_bound(name, static_cast<std::int64_t>(measurements), passed.most_measurements,
                          "a working precision of " + std::to_string(passed.bits) + " bits");
}

}  // namespace time_series
