#pragma once
// Real numbers in the engine's multiprecision float at a precision the
// caller chooses, with an exponent range far beyond the doubles'. Two uses:
// closed forms evaluated once and rounded once (the steady states' fixed
// points, at 256 bits: a result of additions, multiplications, divisions and
// square roots of positive doubles comes out correctly rounded, subnormals
// included, unless it lies within about 2^-240 of a midpoint between two
// doubles without being one), and the rare recursion whose error bound a
// compensated state (carried_state.h) cannot bring down, with the same
// operations as that state (plus, minus, times, value). Every operation
// rounds once at the precision of its left operand, and a value knows
// whether any operation that made it rounded.
#include "procedures/series_frame.h"
#include "pympf.h"

namespace time_series {

class WideReal {
 public:
  static constexpr long kClosedFormBits = 256;

  explicit WideReal(double v, long bits = kClosedFormBits);
  WideReal(const WideReal& other) = default;
  WideReal(WideReal&& other) noexcept = default;
  WideReal& operator=(const WideReal& other);
  WideReal& operator=(WideReal&& other) noexcept;
  ~WideReal() = default;

  WideReal plus(const WideReal& other) const;
  WideReal minus(const WideReal& other) const;
  WideReal times(const WideReal& k) const;
  WideReal times(double k) const;
  WideReal divided_by(const WideReal& d) const;
  WideReal square_root() const;
  // 2^exponent times this, exactly.
  WideReal scaled(long exponent) const;

  // The nearest double: infinite past the float range, subnormal or zero below it.
  double nearest_double() const;
  // The same, and the rest beside it (to the nearest double), by the names
  // the recursions' states share.
  double value() const { return nearest_double(); }
  double error() const;

  // Whether the value is exact: nothing that made it rounded.
  bool exact() const { return exact_; }
  // e with 2^(e-1) <= |value| < 2^e; 0 for 0 and a value past the range.
  int binary_exponent() const;

 private:
  struct Unset {};
  WideReal(Unset, long bits);
  // The result of an operation whose rounding was `ternary` (MPFR's: 0 where
  // exact) on operands whose exactness was `operands`.
  void made(int ternary, bool operands) { exact_ = operands && ternary == 0; }
  nuvo::Mpf x_;
  bool exact_ = true;
};

inline WideReal operator+(const WideReal& a, const WideReal& b) { return a.plus(b); }
inline WideReal operator*(const WideReal& a, const WideReal& b) { return a.times(b); }
inline WideReal operator/(const WideReal& a, const WideReal& b) { return a.divided_by(b); }
inline WideReal sqrt(const WideReal& a) { return a.square_root(); }

// A state on the series' level computed in `frame`, back in the series' unit
// and plus its level, rounded once to a double.
double on_level_back(const WideReal& state, SeriesFrame frame);

// A state of the unit's `power` computed in `frame`, back in the series'
// unit, rounded once to a double.
double unit_back(const WideReal& state, SeriesFrame frame, int power = 1);

// Whether `rounded`, the nearest double of `value`, is the nearest double of
// every number within `error` of it too: no midpoint between two doubles
// lies that close. Below the normal range, where a bound relative to the
// value cannot reach the doubles' last place, this still tells the nearest.
bool rounds_alike_within(const WideReal& value, double rounded, double error);

// phi + phi^2 + ... + phi^h at `bits` bits.
WideReal power_sum(double phi, long h, long bits);

}  // namespace time_series
