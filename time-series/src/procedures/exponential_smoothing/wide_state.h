#pragma once
// A recursion's state in the engine's multiprecision float at a precision the
// caller chooses, with the exponent range of the multiprecision numbers: for
// the rare run whose error bound a compensated state cannot bring down. The
// same operations as CarriedState (carried_state.h), each rounded once at the
// chosen precision.
#include "procedures/series_frame.h"
#include "pympf.h"

namespace time_series {

class WideState {
 public:
  WideState(double value, long bits);
  WideState(const WideState& other) = default;
  WideState(WideState&& other) noexcept = default;
  WideState& operator=(const WideState& other);
  WideState& operator=(WideState&& other) noexcept;
  ~WideState() = default;

  double value() const;  // the nearest double
  WideState plus(const WideState& other) const;
  WideState minus(const WideState& other) const;
  WideState times(double k) const;
  WideState times(const WideState& k) const;

  // The state, a value on the series' level computed in `frame`, back in the
  // series' unit and plus its level, rounded once to a double.
  double on_level_back(SeriesFrame frame) const;

  // phi + phi^2 + ... + phi^h at `bits` bits.
  static WideState power_sum(double phi, long h, long bits);

 private:
  explicit WideState(long bits);
  nuvo::Mpf x_;
};

}  // namespace time_series
