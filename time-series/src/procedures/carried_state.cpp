#include "procedures/carried_state.h"

#include <algorithm>
#include <cmath>

#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"

namespace time_series {

namespace {

constexpr double kOffSeries = 0x1p16;

}  // namespace

CarriedState CarriedState::on_level_into(double v, SeriesFrame frame, bool carry) {
  // v and the level scale exactly, so the shift of the scaled values is the
  // scaled shift, and two-sum gives it whole.
  const nuvo::Rounded shift = nuvo::two_sum(unit_into(v, frame), -unit_into(frame.level, frame));
  return {Pair(shift.value, shift.error), carry || shift.error != 0.0};
}

double CarriedState::on_level_back(SeriesFrame frame) const {
  if (carry_) return time_series::on_level_back(pair_, frame);
  if (frame.is_identity()) return value();
  return unit_back(value(), frame) + frame.level;
}

double on_level_back(const CompensatedPair& state, SeriesFrame frame) {
  const double high = state.value();
  if (frame.is_identity()) return high;
  const nuvo::Rounded sum = nuvo::two_sum(unit_back(high, frame), frame.level);
  const double back = sum.value + (sum.error + unit_back(state.error(), frame));
  if (std::fabs(back) >= kPartsRoundTwiceBelow) return back;
  // There the pair is taken back whole and rounded once.
  return time_series::on_level_back(WideReal(high, kWholeDoubleBits).plus(WideReal(state.error(), 64)), frame);
}

bool starts_off_series(double largest, std::initializer_list<double> starts) {
  return std::ranges::any_of(starts, [largest](double start) { return std::fabs(start) > kOffSeries * largest; });
}

}  // namespace time_series
