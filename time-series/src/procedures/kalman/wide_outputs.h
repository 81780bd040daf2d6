#pragma once
// The outputs of a Kalman recursion's run in the engine's multiprecision
// float, each rounded once to a double, and whether the run decides them:
// what the wide ladder (wide_ladder.h) asks of such a run.
#include <mpfr.h>

#include <vector>

#include "procedures/wide_real.h"
#include "pympf.h"

namespace time_series {

// A value of a run to 53 bits at any exponent, for its bound (infinite or 0
// past the long double's range).
long double as_long_double(const WideReal& v);

// Whether two doubles give the same 12 significant digits, as an output
// rounded to them is written.
bool same_twelve_digits(double a, double b);

// How an output is written: as its double, or rounded to 12 significant
// digits (a log-likelihood), where every double between those its error
// allows that gives the same digits answers alike.
enum class Written { kDouble, kTwelveDigits };

// One run's outputs, each rounded once to a double, and whether every one
// lies clear of the midpoints between doubles by more than a bound on its
// error: where one does not (an entry below the normal range on the
// midpoint of two subnormals, for one), only a wider run decides its
// double.
class WideOutputs {
 public:
  explicit WideOutputs(long bits) : bits_(bits), error_(bits), low_(bits), high_(bits), midpoint_(kMidpointBits) {}
  // An output whose distance from the exact recursion's is bounded by
  // `error`: decided where every value within it rounds to the same double
  // (or, written to 12 digits, to doubles of the same digits). Whether the
  // run decides it.
  bool add(const WideReal& v, long double error, Written written = Written::kDouble);
  const std::vector<double>& values() const { return values_; }
  bool decided() const { return decided_; }
  // How many bits the run lacks to decide its outputs, an estimate from its
  // own values: for each one it leaves undecided, log2 of its error over its
  // distance to the nearest midpoint between doubles, rounded up, and
  // kLackingRoom more; the run's bits where it lies on one, or where its
  // error reaches its own size (then fewer where as many bring the error
  // below the subnormals' spacing); the most of them. 0 where every output
  // is decided; infinite where an error is not finite. An output written to
  // 12 digits counts its double's distance: a decided double decides its
  // digits.
  double lacking_bits() const { return lacking_; }

 private:
  // Whether every value within `error_` of v rounds to the same double (or
  // digits); where not, counts the bits it lacks.
  bool judge(mpfr_srcptr v, Written written);
  // The bits by which `error_` would have to shrink to leave v clear of
  // the midpoints beside its double.
  double bits_short(mpfr_srcptr v);

  // A midpoint between two doubles holds 54 bits.
  static constexpr long kMidpointBits = 64;
  // The bounds shrink with the unit roundoff but for their second-order
  // terms, and a ratio just under a power of two leaves a run on the edge.
  static constexpr double kLackingRoom = 2.0;

  long bits_;
  std::vector<double> values_;
  bool decided_ = true;
  double lacking_ = 0.0;
  // Scratch of the decisions, an output at a time.
  nuvo::Mpf error_, low_, high_, midpoint_;
};

}  // namespace time_series
