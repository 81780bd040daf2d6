#pragma once
// A recursion in the engine's multiprecision float, settled: run at doubling
// precisions until two runs give the same finite doubles and the wider one
// decides them, within a bound on the work (bits times measurements over all
// runs). For the rare filter run whose double answer the doubles' own
// arithmetic cannot be trusted to give.
#include <mpfr.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "py/value.h"
#include "pympf.h"

namespace time_series {

// A number of `bits` bits set to `v`, then written in place.
nuvo::Mpf wide_number(long bits, double v);

// Whether two doubles give the same 12 significant digits, as an output
// rounded to them is written.
bool same_twelve_digits(double a, double b);

// How an output is written: as its double, or rounded to 12 significant
// digits (a log-likelihood), where every double between those its error
// allows that gives the same digits answers alike.
enum class Written { kDouble, kTwelveDigits };

// One run's outputs, each rounded once to a double, and, where the run is
// to decide them (`decides`), whether every one lies clear of the midpoints
// between doubles by more than a bound on its error, or else by a margin of
// 2^(64 + lost - bits) of itself, room for the run's own error: where one
// does not (an entry below the normal range on the midpoint of two
// subnormals, for one), only a wider run decides its double.
class WideOutputs {
 public:
  // `lost`: the most bits a step of the run lost to cancellation, which
  // widen the margin by as many (its outputs hold that many fewer).
  WideOutputs(long bits, bool decides, long lost = 0)
      : bits_(bits),
        lost_(lost),
        decides_(decides),
        margin_(bits),
        low_(bits),
        high_(bits),
        midpoint_(kMidpointBits) {}
  void add(mpfr_srcptr v);
  // An output whose distance from the exact recursion's is bounded by
  // `error`: decided where every value within it rounds to the same double
  // (or, written to 12 digits, to doubles of the same digits). Whether the
  // run decides it.
  bool add(mpfr_srcptr v, long double error, Written written = Written::kDouble);
  const std::vector<double>& values() const { return values_; }
  bool decided() const { return decides_ && decided_; }
  // How many bits the run lacks to decide its outputs, an estimate from its
  // own values: for each one it leaves undecided, log2 of its error (or
  // margin) over its distance to the nearest midpoint between doubles,
  // rounded up, and kLackingRoom more, or the run's bits where it lies on
  // one; the most of them. 0 where every output is decided; infinite where
  // an error is not finite, or the run does not decide. An output written to
  // 12 digits counts its double's distance: a decided double decides its
  // digits.
  double lacking_bits() const { return decides_ ? lacking_ : std::numeric_limits<double>::infinity(); }

 private:
  // Whether every value within `margin_` of v rounds to the same double (or
  // digits); where not, counts the bits it lacks.
  bool judge(mpfr_srcptr v, Written written);
  // The bits by which `margin_` would have to shrink to leave v clear of
  // the midpoints beside its double.
  double bits_short(mpfr_srcptr v);

  // A midpoint between two doubles holds 54 bits.
  static constexpr long kMidpointBits = 64;
  // The bounds shrink with the unit roundoff but for their second-order
  // terms, and a ratio just under a power of two leaves a run on the edge.
  static constexpr double kLackingRoom = 2.0;

  long bits_;
  long lost_;
  bool decides_;
  std::vector<double> values_;
  bool decided_ = true;
  double lacking_ = 0.0;
  // Scratch of the decisions, an output at a time.
  nuvo::Mpf margin_, low_, high_, midpoint_;
};

// Where settling would pass the work a request may take: the precision of
// the run that would pass it, and the most measurements all the runs up to
// it could take.
struct WideWorkPassed {
  long bits;
  std::int64_t most_measurements;
};

// The outputs of `run` (a run at the bits given, and whether it is to
// decide its outputs: the first is only compared), first at `bits` bits,
// then at twice as many until two runs give the same finite doubles and the
// wider one decides them (or 4,096 bits give the last); no run starts that
// would pass the work, nor a first run whose second would: where two runs
// at 256 bits or more agreed, their doubles are the answer, undecided ones
// lying within the wider run's margin (2^-192 of themselves) or bound of a
// midpoint.
std::expected<std::vector<double>, WideWorkPassed> settle_wide(std::size_t measurements, long bits,
                                                               const std::function<WideOutputs(long, bool)>& run);

// The refusal of a series longer than the runs could take, with the shared
// sentence of the time bound naming the list `name`.
std::expected<void, nuvo::PyError> check_wide_work(std::string_view name, std::size_t measurements,
                                                   const WideWorkPassed& passed);

}  // namespace time_series
